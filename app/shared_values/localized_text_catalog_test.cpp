#include "app/shared_values/localized_text_catalog.hpp"

#include <gtest/gtest.h>

#include "app/shared_values/testing/translation_checks.hpp"
#include "app/shared_values/text_direction.hpp"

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

// What a catalog's test reads: the English keys, and a language's own words without English in between.
TEST(LocalizedTextCatalogTest, TheKeysAndEachLanguagesOwnWords) {
  const LocalizedTextCatalog catalog{kEnglish, {{WayfernLanguage::hebrew, kHebrew}}};
  EXPECT_EQ(catalog.keys(), (std::vector<std::string_view>{"menu.file", "menu.quit"}));
  EXPECT_EQ(catalog.ownText("menu.file", WayfernLanguage::hebrew), "קובץ");
  EXPECT_EQ(catalog.ownText("menu.quit", WayfernLanguage::hebrew), std::nullopt) << "never the English";
  EXPECT_EQ(catalog.ownText("menu.quit", WayfernLanguage::english), "Quit");
  EXPECT_EQ(catalog.ownText("menu.file", WayfernLanguage::arabic), std::nullopt);
}

// A name or number put into a right-to-left sentence is set apart; elsewhere it goes in as it is.
TEST(TextDirectionTest, DataIsSetApartOnlyInRightToLeftLanguages) {
  for (const WayfernLanguage language : kAllWayfernLanguages) {
    const bool rightToLeft = language == WayfernLanguage::arabic || language == WayfernLanguage::hebrew;
    EXPECT_EQ(isRightToLeft(language), rightToLeft) << foundation::caseName(language);
    EXPECT_EQ(isolatedIn(language, "v1.2 (beta)"), rightToLeft ? "\u2068v1.2 (beta)\u2069" : "v1.2 (beta)");
  }
}

// The checks the catalogs' tests make of a translation.
TEST(TranslationChecksTest, MissingWordsLostDataAndLinesLaidOutLeftToRightAreFaults) {
  struct Case {
    std::string_view english;
    std::optional<std::string_view> own;
    bool sound;
  };
  const Case cases[]{
      {"Quit Corvane Talvo", "צא מ־Corvane Talvo", true},
      {"Quit Corvane Talvo", std::nullopt, false},
      {"Corvane Talvo", "Corvane Talvo", true},                         // a name, kept
      {"Corvane Talvo lost the window", "Corvane Talvo איבד את החלון", false},  // starts with a Latin word
      {"Corvane Talvo lost the window", "היישום Corvane Talvo איבד את החלון", true},
      {"Version {0}", "גרסה", false},                                   // the version is lost
      {"{0} tools", "{0} כלים", true},                                  // data first: set apart when put in
      {"Account: {}", "חשבון: {}", true},
      {"Left Alt", "\u2068Alt\u2069 שמאלי", false},                      // an isolate's first letter counts too
      {"Left Alt", "\u200fAlt שמאלי", true},                              // a right-to-left mark first
      {"One\nTwo", "אחד\nTwo שניים", false},                          // each line on its own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::translationFault(c.english, c.own, WayfernLanguage::hebrew).empty(), c.sound)
        << (c.own ? *c.own : "(none)");
  }
}

}  // namespace
}  // namespace wayfern
