// The account page as the application composes it: its texts may fall back to English where a language
// has no words for them, but the sign-in page it opens follows the interface language the person chose.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/settings_window/account/view/settings_account_usage_view.hpp"
#include "app/settings_window/window/settings_page_language.hpp"
#include "app/shell/composition/application_composition.hpp"
#include "app/shell/composition/testing/composition_test_inputs.hpp"
#include "app/shell/settings_pages/settings_page_factory.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

TEST(SettingsAccountPageCompositionTest, TheSignInPageFollowsTheInterfaceLanguageNotThePagesTexts) {
  gtk_init();
  foundation::testing::TemporaryDirectory home;
  auto composition = std::make_unique<ApplicationComposition>(
      testing::scratchCompositionInputs(foundation::testing::buildPath("CT_STAGED_APPLICATION_PACKAGE"), home.path(), false));
  struct Case {
    WayfernLanguage interface;
    CorvaneNativeLoginLocale signIn;
  };
  const Case cases[] = {
      {WayfernLanguage::traditionalChinese, CorvaneNativeLoginLocale::traditionalChinese},
      {WayfernLanguage::simplifiedChinese, CorvaneNativeLoginLocale::simplifiedChinese},
      {WayfernLanguage::japanese, CorvaneNativeLoginLocale::japanese},
      {WayfernLanguage::korean, CorvaneNativeLoginLocale::english},
      {WayfernLanguage::english, CorvaneNativeLoginLocale::english},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(foundation::caseName(c.interface));
    // The root hands the page the language of its texts, which is English where this one lacks words.
    const WayfernLanguage pageLanguage = settingsPageLanguage(SettingsPage::account, c.interface);
    const SettingsPageContext context{.composition = composition.get(),
                                      .language = [pageLanguage] { return pageLanguage; },
                                      .interfaceLanguage = [&c] { return c.interface; },
                                      .navigation = nullptr,
                                      .permissions = nullptr,
                                      .globalShortcut = nullptr,
                                      .presentBugReport = {}};
    auto content = makeSettingsPageContent(SettingsPage::account, context);
    ASSERT_NE(content.widget, nullptr);
    EXPECT_EQ(std::static_pointer_cast<SettingsAccountUsageView>(content.owner)->loginLocale(), c.signIn);
  }
}

}  // namespace
}  // namespace wayfern
