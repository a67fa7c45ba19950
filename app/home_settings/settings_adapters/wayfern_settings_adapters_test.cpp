#include <gtest/gtest.h>

#include "app/home_settings/settings_adapters/wayfern_global_shortcut_names.hpp"
#include "app/home_settings/settings_adapters/wayfern_localization.hpp"
#include "app/shared_values/localized_text_catalog.hpp"
#include "app/shared_values/testing/translation_checks.hpp"
#include "platform/system_information.hpp"

namespace wayfern {
namespace {

TEST(WayfernGlobalShortcutNamesTest, EachChoiceHasItsKeysAndEnglishTextsInTheDefaultTableForTheCurrentLocale) {
  struct Case {
    WayfernGlobalShortcut shortcut;
    const char* displayNameKey;
    const char* displayName;
    const char* homeActionTitleKey;
    const char* homeActionTitle;
  };
  const Case cases[] = {
      {WayfernGlobalShortcut::doubleOption, "settings.shortcut.doubleOption", "Left Alt + Right Alt",
       "home.action.shortcut.doubleOption", "Shortcut: Left Alt + Right Alt"},
      {WayfernGlobalShortcut::doubleCommand, "settings.shortcut.doubleCommand", "Left Super + Right Super",
       "home.action.shortcut.doubleCommand", "Shortcut: Left Super + Right Super"},
      {WayfernGlobalShortcut::doubleShift, "settings.shortcut.doubleShift", "Left Shift + Right Shift",
       "home.action.shortcut.doubleShift", "Shortcut: Left Shift + Right Shift"},
  };
  const std::string locale = platform::currentLocaleIdentifier();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.displayNameKey);
    EXPECT_EQ(displayName(c.shortcut), (WayfernLocalizedStringResource{c.displayNameKey, c.displayName, "Localizable", locale}));
    EXPECT_EQ(homeActionTitle(c.shortcut),
              (WayfernLocalizedStringResource{c.homeActionTitleKey, c.homeActionTitle, "Localizable", locale}));
  }
}

// The settings picker and the hide confirmation name the choice in Arabic and Hebrew too, each name laid
// out right to left though it begins with a key's Latin name.
TEST(WayfernGlobalShortcutNamesTest, EveryChoiceIsNamedInArabicAndHebrew) {
  testing::expectEveryKeyInArabicAndHebrew(shortcutNameCatalog(), "shortcut names");
  for (const auto shortcut : foundation::allCases<WayfernGlobalShortcut>()) {
    EXPECT_EQ(displayName(shortcut, WayfernLanguage::english), displayName(shortcut).defaultValue);
    for (const WayfernLanguage language : {WayfernLanguage::arabic, WayfernLanguage::hebrew}) {
      EXPECT_EQ(displayNameLanguage(shortcut, language), language);
    }
  }
  EXPECT_EQ(displayName(WayfernGlobalShortcut::doubleShift, WayfernLanguage::hebrew), "\u200fShift שמאלי + Shift ימני");
}

TEST(WayfernLocalizationTest, EveryLanguageGivesItsLocaleCodeAndOnlyArabicAndHebrewReadRightToLeft) {
  const char* const codes[] = {"en", "zh-Hans", "zh-Hant", "ja", "ko", "es", "fr", "de", "pt-BR", "it",
                               "nl", "ru", "tr", "id", "vi", "th", "hi", "ar", "he"};
  ASSERT_EQ(std::size(codes), kAllWayfernLanguages.size());
  for (std::size_t index = 0; index < std::size(codes); ++index) {
    const WayfernLanguage language = kAllWayfernLanguages[index];
    SCOPED_TRACE(codes[index]);
    const auto localization = WayfernLocalization::of(WayfernLanguagePreference::followSystem, language);
    EXPECT_EQ(localization.localeIdentifier, codes[index]);
    const bool rightToLeft = language == WayfernLanguage::arabic || language == WayfernLanguage::hebrew;
    EXPECT_EQ(localization.layoutDirection,
              rightToLeft ? WayfernLayoutDirection::rightToLeft : WayfernLayoutDirection::leftToRight);
  }
  EXPECT_EQ(WayfernLocalization::of(WayfernLanguagePreference::hebrew, WayfernLanguage::hebrew).languagePreference,
            WayfernLanguagePreference::hebrew);
}

}  // namespace
}  // namespace wayfern
