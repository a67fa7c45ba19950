#include "app/shared_values/localized_text_catalog.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string_view>

namespace wayfern {
namespace {

constexpr LocalizedText kEnglish[]{{"menu.file", "File"}, {"menu.quit", "Quit"}, {"menu.file", "Second File"}};
constexpr LocalizedText kHebrew[]{{"menu.file", "קובץ"}};

TEST(LocalizedTextCatalogTest, TheLanguagesOwnTextThenEnglishThenNothing) {
  const LocalizedTextCatalog catalog{kEnglish, {{WayfernLanguage::hebrew, kHebrew}}};
  struct Case {
    std::string_view key;
    WayfernLanguage language;
    std::optional<std::string_view> expected;
  };
  const Case cases[]{
      {"menu.file", WayfernLanguage::hebrew, "קובץ"},
      {"menu.quit", WayfernLanguage::hebrew, "Quit"},      // Hebrew lacks it
      {"menu.file", WayfernLanguage::arabic, "File"},      // no Arabic table; the first of two English texts
      {"menu.file", WayfernLanguage::english, "File"},
      {"menu.missing", WayfernLanguage::hebrew, std::nullopt},
  };
  for (const auto& [key, language, expected] : cases) {
    EXPECT_EQ(catalog.find(key, language), expected) << key << " in " << foundation::caseName(language);
  }
  EXPECT_EQ(catalog.text("menu.quit", WayfernLanguage::hebrew), "Quit");
  EXPECT_EQ(catalog.text("menu.missing", WayfernLanguage::hebrew), "menu.missing");
}

// A dialog reads one language: a single key without words of the chosen language makes all of it English.
TEST(LocalizedTextCatalogTest, ADialogIsInTheChosenLanguageOnlyWhenEveryTextOfItIs) {
  const LocalizedTextCatalog catalog{kEnglish, {{WayfernLanguage::hebrew, kHebrew}}};
  constexpr std::string_view translated[]{"menu.file"};
  constexpr std::string_view oneMissing[]{"menu.file", "menu.quit"};
  struct Case {
    std::span<const std::string_view> keys;
    WayfernLanguage language;
    WayfernLanguage shown;
  };
  const Case cases[]{
      {translated, WayfernLanguage::hebrew, WayfernLanguage::hebrew},
      {oneMissing, WayfernLanguage::hebrew, WayfernLanguage::english},
      {translated, WayfernLanguage::arabic, WayfernLanguage::english},  // no Arabic table at all
      {oneMissing, WayfernLanguage::english, WayfernLanguage::english},
  };
  for (const auto& [keys, language, shown] : cases) {
    EXPECT_EQ(catalog.languageCovering(keys, language), shown) << keys.size() << " keys in " << foundation::caseName(language);
  }
}

// A window that may show any text of its table reads the language only when the table has all of them.
TEST(LocalizedTextCatalogTest, AWindowIsInTheChosenLanguageOnlyWhenEveryKeyOfItsTableIs) {
  constexpr LocalizedText complete[]{{"menu.file", "ملف"}, {"menu.quit", "إنهاء"}};
  const LocalizedTextCatalog catalog{kEnglish, {{WayfernLanguage::hebrew, kHebrew}, {WayfernLanguage::arabic, complete}}};
  EXPECT_EQ(catalog.languageCoveringEveryKey(WayfernLanguage::hebrew), WayfernLanguage::english) << "Hebrew lacks menu.quit";
  EXPECT_EQ(catalog.languageCoveringEveryKey(WayfernLanguage::arabic), WayfernLanguage::arabic);
  EXPECT_EQ(catalog.languageCoveringEveryKey(WayfernLanguage::french), WayfernLanguage::english);
}

}  // namespace
}  // namespace wayfern
