#include "app/settings_window/style/settings_general_texts.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/localized_text_catalog.hpp"
#include "app/shared_values/testing/translation_checks.hpp"

#include <regex>
#include <set>
#include <string>

namespace wayfern {
namespace {

TEST(SettingsStringTableTest, TextsResolveThroughLanguageEnglishDefaultAndKey) {
  struct Case {
    SettingsText text;
    WayfernLanguage language;
    std::string expected;
  };
  const Case cases[] = {
      {kSettingsGeneralTitle, WayfernLanguage::english, "General"},
      {kSettingsGeneralTitle, WayfernLanguage::arabic, "عام"},
      // The general page's heading says what it holds: the desktop's permissions.
      {kSettingsPermissionsTitle, WayfernLanguage::english, "Permissions"},
      {kSettingsPermissionsTitle, WayfernLanguage::arabic, "الأذونات"},
      // A language without words of its own shows the English words.
      {kSettingsFailure, WayfernLanguage::hebrew, "לא ניתן היה לטעון את הקטע הזה. נסה שוב."},
      {kSettingsFailure, WayfernLanguage::korean, "This section could not be loaded. Try again."},
      {kSettingsGeneralTitle, WayfernLanguage::japanese, "General"},
      // Neither table has the key: the English default in code.
      {kSettingsShareAppCopyFailed, WayfernLanguage::english, "Couldn\u2019t copy the share text. Try again."},
      {kSettingsLaunchAtLoginTitle, WayfernLanguage::french, "Open at Login"},
      // The table's words win over the default.
      {kSettingsAppearanceLight, WayfernLanguage::arabic, "فاتح"},
      // No words anywhere: the key itself.
      {SettingsText{"settings.unworded"}, WayfernLanguage::english, "settings.unworded"},
      {kVodiDUD, WayfernLanguage::arabic, "VodiDUD"},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(settingsText(testCase.text, testCase.language), testCase.expected) << testCase.text.key;
  }
}

// Every settings text, the table's and the general page's with their English default in code, has words
// of its own in Arabic and Hebrew, so a page never falls back to English there: a new text without them
// fails here.
TEST(SettingsStringTableTest, EveryTextHasArabicAndHebrewWords) {
  std::vector<SettingsText> texts(kSettingsTextTable.begin(), kSettingsTextTable.end());
  texts.insert(texts.end(), kSettingsGeneralTexts.begin(), kSettingsGeneralTexts.end());
  for (const std::string_view key : settingsTextCatalog().keys()) texts.push_back(SettingsText{key});
  for (const SettingsText& text : texts) {
    const std::string english = settingsText(text, WayfernLanguage::english);
    for (const WayfernLanguage language : {WayfernLanguage::arabic, WayfernLanguage::hebrew}) {
      const std::string fault = testing::translationFault(english, settingsTextCatalog().ownText(text.key, language), language);
      EXPECT_TRUE(fault.empty()) << text.key << " in " << foundation::caseName(language) << ": " << fault;
    }
  }
}

TEST(SettingsStringTableTest, TheShareMessageKeepsItsThreeLineBreaks) {
  const std::string message = settingsText(kSettingsShareAppMessage, WayfernLanguage::english);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 3);
  EXPECT_NE(message.find("results.\n\nTry Corvane Talvo now"), std::string::npos);
  for (const WayfernLanguage language : {WayfernLanguage::arabic, WayfernLanguage::hebrew}) {
    const std::string words = settingsText(kSettingsShareAppMessage, language);
    EXPECT_EQ(std::count(words.begin(), words.end(), '\n'), 3) << foundation::caseName(language);
  }
}

TEST(SettingsStringTableTest, TableKeysAreDistinctDottedLowerCamelPathsWithoutDefaults) {
  const std::regex dotted("settings(\\.[a-z][A-Za-z]*)+");
  std::set<std::string_view> keys;
  for (const auto& text : kSettingsTextTable) {
    EXPECT_TRUE(keys.insert(text.key).second) << text.key;
    EXPECT_FALSE(text.englishDefault) << text.key;
    const bool namedOutsidePattern = text.key == "VodiDUD" || text.key == "home.signIn.diagnostics";
    EXPECT_TRUE(namedOutsidePattern || std::regex_match(std::string(text.key), dotted)) << text.key;
  }
  EXPECT_EQ(keys.size(), 269u);
  for (const auto& text : kSettingsGeneralTexts) EXPECT_FALSE(keys.contains(text.key)) << text.key;
  EXPECT_FALSE(kSettingsAboutVersionUnavailable.englishDefault);
}

}  // namespace
}  // namespace wayfern
