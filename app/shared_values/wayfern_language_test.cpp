#include "app/shared_values/wayfern_language.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Language = WayfernLanguage;
using Preference = WayfernLanguagePreference;

TEST(WayfernLanguage, LocaleIdentifiersAreDistinctAndLookUpTheirLanguage) {
  std::set<std::string_view> identifiers;
  for (Language language : kAllWayfernLanguages) {
    EXPECT_TRUE(identifiers.insert(localeIdentifier(language)).second) << localeIdentifier(language);
    EXPECT_EQ(wayfernLanguageFromLocaleIdentifier(localeIdentifier(language)), language);
    EXPECT_FALSE(nativeDisplayName(language).empty());
  }
  EXPECT_EQ(identifiers.size(), 19u);
}

TEST(WayfernLanguage, ReverseLookupIsExact) {
  const std::pair<const char*, std::optional<Language>> cases[] = {
      {"pt-BR", Language::brazilianPortuguese},
      {"zh-Hant", Language::traditionalChinese},
      {"en", Language::english},
      {"pt", std::nullopt},
      {"pt_BR", std::nullopt},
      {"zh-hans", std::nullopt},
      {"EN", std::nullopt},
      {"en-US", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(wayfernLanguageFromLocaleIdentifier(code), expected) << code;
}

TEST(WayfernLanguage, NativeNamesAreWrittenInTheLanguage) {
  EXPECT_EQ(nativeDisplayName(Language::simplifiedChinese), "简体中文");
  EXPECT_EQ(nativeDisplayName(Language::brazilianPortuguese), "Português (Brasil)");
  EXPECT_EQ(nativeDisplayName(Language::hebrew), "עברית");
}

TEST(WayfernLanguagePreference, StoresCaseNamesNotLocaleCodes) {
  const std::pair<Preference, const char*> cases[] = {
      {Preference::followSystem, "followSystem"},
      {Preference::german, "german"},
      {Preference::brazilianPortuguese, "brazilianPortuguese"},
      {Preference::hebrew, "hebrew"},
  };
  for (const auto& [preference, text] : cases) {
    EXPECT_EQ(rawValue(preference), text);
    EXPECT_EQ(wayfernLanguagePreferenceFromRawValue(text), preference);
    EXPECT_EQ(toJSON(preference), foundation::Json(text));
    EXPECT_EQ(foundation::decodeJSON<Preference>(foundation::Json(text)), preference);
  }
  for (const char* text : {"de", "pt-BR", "German", "system", ""}) {
    EXPECT_FALSE(wayfernLanguagePreferenceFromRawValue(text).has_value()) << text;
    EXPECT_FALSE(foundation::decodeJSON<Preference>(foundation::Json(text)).has_value()) << text;
  }
}

TEST(WayfernLanguagePreference, ExplicitLanguageIsTheLanguageOfTheSameName) {
  const std::pair<Preference, std::optional<Language>> cases[] = {
      {Preference::followSystem, std::nullopt},
      {Preference::english, Language::english},
      {Preference::traditionalChinese, Language::traditionalChinese},
      {Preference::german, Language::german},
      {Preference::brazilianPortuguese, Language::brazilianPortuguese},
      {Preference::indonesian, Language::indonesian},
      {Preference::hebrew, Language::hebrew},
  };
  for (const auto& [preference, language] : cases) EXPECT_EQ(explicitLanguage(preference), language) << rawValue(preference);

  // Every stored preference text reads back, in the order offered.
  ASSERT_EQ(kAllWayfernLanguagePreferences.size(), 20u);
  EXPECT_EQ(kAllWayfernLanguagePreferences.front(), Preference::followSystem);
  for (Preference preference : kAllWayfernLanguagePreferences) {
    EXPECT_EQ(wayfernLanguagePreferenceFromRawValue(rawValue(preference)), preference);
  }
}

TEST(WayfernLanguageResolver, MapsSystemLocaleIdentifiers) {
  const std::pair<const char*, std::optional<Language>> cases[] = {
      // Chinese: the script decides before the region.
      {"zh_TW", Language::traditionalChinese},
      {"zh-Hant-CN", Language::traditionalChinese},
      {"zh-Hans-HK", Language::simplifiedChinese},
      {"zh-HK", Language::traditionalChinese},
      {"zh_MO", Language::traditionalChinese},
      {"zh", Language::simplifiedChinese},
      {"zh-SG", Language::simplifiedChinese},
      {"ZH-HANT", Language::traditionalChinese},
      // Portuguese is always the Brazilian interface.
      {"pt-PT", Language::brazilianPortuguese},
      {"pt", Language::brazilianPortuguese},
      {"pt_BR", Language::brazilianPortuguese},
      // Old codes.
      {"iw-IL", Language::hebrew},
      {"in_ID", Language::indonesian},
      // Others match their base exactly, in any case, with empty components ignored.
      {"EN-gb", Language::english},
      {"de_CH", Language::german},
      {"ja", Language::japanese},
      {"--fr--", Language::french},
      {"fil", std::nullopt},
      {"eng", std::nullopt},
      {"hans", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"_-_", std::nullopt},
  };
  for (const auto& [identifier, expected] : cases) {
    EXPECT_EQ(WayfernLanguageResolver::languageForLocaleIdentifier(identifier), expected) << identifier;
  }
}

TEST(WayfernLanguageResolver, EffectiveLanguage) {
  struct Case {
    Preference preference;
    std::vector<std::string> system;
    Language expected;
  };
  const Case cases[] = {
      {Preference::followSystem, {"fil", "de-CH"}, Language::german},
      {Preference::followSystem, {"fil"}, Language::english},
      {Preference::followSystem, {}, Language::english},
      {Preference::followSystem, {"ko-KR", "ja"}, Language::korean},
      {Preference::japanese, {"de-CH"}, Language::japanese},
      {Preference::english, {"zh-Hant"}, Language::english},
  };
  for (const auto& [preference, system, expected] : cases) {
    EXPECT_EQ(effectiveInterfaceLanguage(preference, system), expected) << rawValue(preference);
  }
}

}  // namespace
}  // namespace wayfern
