#include "app/shared_values/locale_whole_number_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {
namespace {

// The interface language's digits and grouping: Arabic writes Arabic-Indic digits with its own
// separator, Hebrew and English Western ones.
TEST(LocaleWholeNumberTextTest, AQuantityTakesTheDigitsAndGroupingOfTheLocale) {
  struct Row {
    std::string locale;
    std::int64_t value;
    const char* text;
  };
  const Row rows[] = {
      {std::string(localeIdentifier(WayfernLanguage::arabic)), 1234567, "١٬٢٣٤٬٥٦٧"},
      {std::string(localeIdentifier(WayfernLanguage::arabic)), 320, "٣٢٠"},
      {std::string(localeIdentifier(WayfernLanguage::arabic)), 0, "٠"},
      {std::string(localeIdentifier(WayfernLanguage::hebrew)), 1234567, "1,234,567"},
      {std::string(localeIdentifier(WayfernLanguage::english)), 1234567, "1,234,567"},
      {std::string(localeIdentifier(WayfernLanguage::english)), -42, "-42"},
      {"en_US", 1234567, "1,234,567"},
      {"de_DE", 1234567, "1.234.567"},
      {"ja_JP", 1234567, "1,234,567"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(localeWholeNumberText(row.value, row.locale), row.text) << row.locale << " " << row.value;
  }
}

}  // namespace
}  // namespace wayfern
