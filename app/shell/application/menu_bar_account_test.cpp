#include "app/shell/application/menu_bar_account.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>

#include "app/conversation/account_bridge/sign_in/corvane_native_login_locale_choice.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/keychain/simulated_keychain.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using foundation::testing::TemporaryDirectory;

class IgnoredTheme final : public WayfernAppearanceApplying {
 public:
  void applyTheme(WayfernTheme) override {}
};

TEST(MenuBarAccount, TheSignInPageHasItsOwnLocaleForFourLanguagesAndEnglishForTheOthers) {
  const struct {
    WayfernLanguage language;
    CorvaneNativeLoginLocale locale;
  } rows[] = {
      {WayfernLanguage::english, CorvaneNativeLoginLocale::english},
      {WayfernLanguage::simplifiedChinese, CorvaneNativeLoginLocale::simplifiedChinese},
      {WayfernLanguage::traditionalChinese, CorvaneNativeLoginLocale::traditionalChinese},
      {WayfernLanguage::japanese, CorvaneNativeLoginLocale::japanese},
      {WayfernLanguage::korean, CorvaneNativeLoginLocale::english},
      {WayfernLanguage::arabic, CorvaneNativeLoginLocale::english},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(corvaneNativeLoginLocale(row.language), row.locale) << static_cast<int>(row.language);
  }
}

// The section over the composed application model: the staged package composes an account service,
// whose state (nothing run yet) the section reads; a package without one offers no sign-in.
TEST(MenuBarAccount, TheSectionFollowsTheComposedAccountOrSaysSignInIsUnavailable) {
  using Case = CorvaneAccountState::Case;
  TemporaryDirectory home;
  TemporaryDirectory emptyPackage;
  const struct {
    std::filesystem::path package;
    bool serviceAvailable;
    Case state;
  } rows[] = {
      {foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), true, Case::idle},
      {emptyPackage.path(), false, Case::refreshFailed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.package.string());
    ApplicationComposition composition(ApplicationComposition::Inputs{
        .package = platform::ApplicationPackage(row.package),
        .environment = platform::Environment::of({{"XDG_DATA_HOME", (home.path() / "data").string()},
                                                  {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                                  {"XDG_CACHE_HOME", (home.path() / "cache").string()}}),
        .appearance = std::make_shared<IgnoredTheme>(),
        .keychain = std::make_shared<platform::SimulatedKeychain>()});
    auto source = std::make_unique<MenuBarAccountSource>(composition.appModel(), [] { return WayfernLanguage::english; });
    int changes = 0;
    source->start([&] { ++changes; });
    // The observation's first state is the idle one the account model starts with: an equal state
    // announces nothing.
    for (const auto until = std::chrono::steady_clock::now() + 500ms; std::chrono::steady_clock::now() < until;) {
      g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(changes, 0);
    const auto account = source->account();
    EXPECT_EQ(account.serviceAvailable, row.serviceAvailable);
    EXPECT_EQ(account.state.kind(), row.state);
    EXPECT_FALSE(account.state.hasAccount());
    EXPECT_FALSE(account.signInFailed);
    // The cancelled observation ends on the main context, before the services it holds go.
    source.reset();
    for (const auto until = std::chrono::steady_clock::now() + 200ms; std::chrono::steady_clock::now() < until;) {
      g_main_context_iteration(nullptr, FALSE);
    }
  }
}

}  // namespace
}  // namespace wayfern
