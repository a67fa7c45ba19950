#include "app/settings_window/window/settings_page_language.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

// A page is in the interface language only where every text of it has words of that language; one
// missing text makes all of it English. (A new text on a page translated here needs its words too.)
TEST(SettingsPageLanguageTest, APageReadsInTheLanguageOnlyWhenItHasAllItsWords) {
  struct Case {
    SettingsPage page;
    WayfernLanguage language;
    WayfernLanguage shown;
  };
  const Case cases[] = {
      {SettingsPage::general, WayfernLanguage::arabic, WayfernLanguage::arabic},
      {SettingsPage::account, WayfernLanguage::arabic, WayfernLanguage::arabic},
      {SettingsPage::personalization, WayfernLanguage::arabic, WayfernLanguage::arabic},
      {SettingsPage::vodidud, WayfernLanguage::arabic, WayfernLanguage::arabic},
      {SettingsPage::skillsAndMcp, WayfernLanguage::arabic, WayfernLanguage::arabic},
      {SettingsPage::general, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::account, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::personalization, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::archivedConversations, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::skillsAndMcp, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::vodidud, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {SettingsPage::general, WayfernLanguage::japanese, WayfernLanguage::english},
      {SettingsPage::general, WayfernLanguage::english, WayfernLanguage::english},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsPageLanguage(c.page, c.language), c.shown)
        << settingsPageRawValue(c.page) << " in " << foundation::caseName(c.language);
  }
  EXPECT_EQ(settingsSidebarLanguage(WayfernLanguage::hebrew), WayfernLanguage::hebrew);
  EXPECT_EQ(settingsSidebarLanguage(WayfernLanguage::arabic), WayfernLanguage::arabic);
  EXPECT_EQ(settingsSidebarLanguage(WayfernLanguage::korean), WayfernLanguage::english);
}

}  // namespace
}  // namespace wayfern
