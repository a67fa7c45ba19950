#include "app/home/account/home_account_text.hpp"

#include "app/conversation/history_list/home_text.hpp"
#include "app/shared_values/localized_text_catalog.hpp"

namespace wayfern {

namespace {

constexpr LocalizedText kHomeAccountEnglish[]{
    {"settings.value.copied", "Copied"},
    {"settings.account.loading", "Checking account…"},
    {"feedback.reportTitle", "Report a Problem"},
    {"common.ok", "OK"},
};

constexpr LocalizedText kHomeAccountArabic[]{
    {"settings.value.copied", "تم النسخ"},
    {"settings.account.loading", "جارٍ التحقق من الحساب…"},
    {"feedback.reportTitle", "الإبلاغ عن مشكلة"},
    {"common.ok", "حسنًا"},
};

constexpr LocalizedText kHomeAccountHebrew[]{
    {"settings.value.copied", "הועתק"},
    {"settings.account.loading", "בודק את החשבון…"},
    {"feedback.reportTitle", "דיווח על בעיה"},
    {"common.ok", "אישור"},
};

}  // namespace

const LocalizedTextCatalog& homeAccountTextCatalog() {
  static const LocalizedTextCatalog catalog{
      kHomeAccountEnglish, {{WayfernLanguage::arabic, kHomeAccountArabic}, {WayfernLanguage::hebrew, kHomeAccountHebrew}}};
  return catalog;
}

WayfernLanguage homeAccountTextsLanguage(WayfernLanguage language) {
  const auto own = homeAccountTextCatalog().languageCoveringEveryKey(language);
  return own == language ? homeTextsLanguage(language) : own;
}

// The "home." keys are the home catalog's; the few others the controls show are kept here.
std::string homeAccountText(std::string_view key, WayfernLanguage language) {
  if (key.starts_with("home.")) return homeText(key, language);
  return homeAccountTextCatalog().text(key, language);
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
