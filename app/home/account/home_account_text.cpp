#include "app/home/account/home_account_text.hpp"

#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeAccountEnglish[]{
    {"home.toolbar.account", "Account"},
    {"home.toolbar.accountUnavailable", "Account unavailable"},
    {"home.toolbar.cancelSignIn", "Cancel"},
    {"home.toolbar.login", "Sign In"},
    {"home.toolbar.settings", "Settings"},
    {"home.toolbar.signingIn", "Signing in…"},
    {"home.toolbar.signInFailed.title", "Sign-in failed"},
    {"home.toolbar.signInFailed.detail", "The sign-in did not finish. Try again, or report the problem with the diagnosis below."},
    {"home.signIn.failure.timeout", "The sign-in in the browser took too long."},
    {"home.signIn.failure.callback", "The browser could not hand the sign-in back to the application."},
    {"home.signIn.failure.network", "The account service could not be reached."},
    {"home.signIn.failure.credential", "The sign-in could not be stored on this computer."},
    {"home.signIn.failure.account", "The account service did not accept the sign-in."},
    {"home.signIn.keychain.serviceMissing",
     "No keyring service answers in this desktop session: start the desktop's keyring, then sign in again."},
    {"home.signIn.keychain.noDefaultKeyring",
     "There is no default keyring: create one in the Passwords and Keys application, then sign in again."},
    {"home.signIn.keychain.keyringLocked",
     "The keyring “{keyring}” is locked: unlock it in the Passwords and Keys application, then sign in again."},
    {"home.signIn.keychain.unnamedKeyringLocked",
     "The default keyring is locked: unlock it in the Passwords and Keys application, then sign in again."},
    {"home.signIn.diagnostics", "Diagnostics"},
    {"home.signIn.copyDiagnostics", "Copy Diagnostics"},
    {"home.signIn.copyFailed", "The diagnostics could not be copied. Try again."},
    {"settings.value.copied", "Copied"},
    {"settings.account.loading", "Checking account…"},
    {"feedback.reportTitle", "Report a Problem"},
    {"common.ok", "OK"},
};

}  // namespace

std::string homeAccountText(std::string_view key, WayfernLanguage language) {
  static const LocalizedTextCatalog catalog{kHomeAccountEnglish};
  return catalog.text(key, language);
}

std::string homeKeychainObstacleText(const platform::KeychainObstacle& obstacle, WayfernLanguage language) {
  using Kind = platform::KeychainObstacle::Kind;
  switch (obstacle.kind) {
    case Kind::serviceMissing:
      return homeAccountText("home.signIn.keychain.serviceMissing", language);
    case Kind::noDefaultKeyring:
      return homeAccountText("home.signIn.keychain.noDefaultKeyring", language);
    case Kind::keyringLocked:
      break;
  }
  if (obstacle.keyringName.empty()) return homeAccountText("home.signIn.keychain.unnamedKeyringLocked", language);
  // The name goes in as it is: no character of it is read as a placeholder.
  std::string text = homeAccountText("home.signIn.keychain.keyringLocked", language);
  constexpr std::string_view placeholder = "{keyring}";
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), obstacle.keyringName);
  return text;
}

}  // namespace wayfern
