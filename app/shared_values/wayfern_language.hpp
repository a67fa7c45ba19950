#pragma once
// The interface languages, the user's choice among them, and how system locale identifiers map to
// one of them. Pages receive a language by its locale identifier; settings store the preference.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/json/json_coding.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(WayfernLanguage,
  english,
  simplifiedChinese,
  traditionalChinese,
  japanese,
  korean,
  spanish,
  french,
  german,
  brazilianPortuguese,
  italian,
  dutch,
  russian,
  turkish,
  indonesian,
  vietnamese,
  thai,
  hindi,
  arabic,
  hebrew
);

// Every language, in the order the language picker lists them (the order of the cases).
inline constexpr const auto& kAllWayfernLanguages = foundation::allCases<WayfernLanguage>();

// The locale code ("en", "zh-Hans", "pt-BR", ...): how pages receive and compare a language.
std::string_view localeIdentifier(WayfernLanguage language);
// The language's name written in that language, for the picker.
std::string_view nativeDisplayName(WayfernLanguage language);
// Exact, case-sensitive match of a locale code; "pt" and "en-US" give nothing.
std::optional<WayfernLanguage> wayfernLanguageFromLocaleIdentifier(std::string_view code);

// `followSystem`, then one case per language with the language's case name.
FOUNDATION_NAMED_ENUM(WayfernLanguagePreference,
  followSystem,
  english,
  simplifiedChinese,
  traditionalChinese,
  japanese,
  korean,
  spanish,
  french,
  german,
  brazilianPortuguese,
  italian,
  dutch,
  russian,
  turkish,
  indonesian,
  vietnamese,
  thai,
  hindi,
  arabic,
  hebrew
);

inline constexpr const auto& kAllWayfernLanguagePreferences = foundation::allCases<WayfernLanguagePreference>();

// The stored text is the case name ("brazilianPortuguese"), not the locale code.
std::string_view rawValue(WayfernLanguagePreference preference);
std::optional<WayfernLanguagePreference> wayfernLanguagePreferenceFromRawValue(std::string_view text);
// Nothing for `followSystem`, otherwise the language of the same name.
std::optional<WayfernLanguage> explicitLanguage(WayfernLanguagePreference preference);

foundation::Json toJSON(WayfernLanguagePreference preference);
foundation::Decoded<WayfernLanguagePreference> fromJSON(const foundation::Json& json,
                                                        foundation::JsonTag<WayfernLanguagePreference>);

// Maps system locale identifiers ("zh_TW", "pt-PT", "iw-IL", "EN-gb") to an interface language.
struct WayfernLanguageResolver {
  static std::optional<WayfernLanguage> languageForLocaleIdentifier(std::string_view identifier);
};

// The language the interface shows: an explicit preference wins; `followSystem` takes the first of
// the system's preferred identifiers (most preferred first) that maps, else English.
WayfernLanguage effectiveInterfaceLanguage(WayfernLanguagePreference preference,
                                           std::span<const std::string> preferredLanguageIdentifiers);

}  // namespace wayfern
