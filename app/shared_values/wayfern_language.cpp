#include "app/shared_values/wayfern_language.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/json/string_enum.hpp"

namespace wayfern {
namespace {

struct LanguageRow {
  WayfernLanguage language;
  std::string_view localeIdentifier;
  std::string_view nativeDisplayName;
};

constexpr std::array<LanguageRow, 19> kLanguageRows{{
    {WayfernLanguage::english, "en", "English"},
    {WayfernLanguage::simplifiedChinese, "zh-Hans", "简体中文"},
    {WayfernLanguage::traditionalChinese, "zh-Hant", "繁體中文"},
    {WayfernLanguage::japanese, "ja", "日本語"},
    {WayfernLanguage::korean, "ko", "한국어"},
    {WayfernLanguage::spanish, "es", "Español"},
    {WayfernLanguage::french, "fr", "Français"},
    {WayfernLanguage::german, "de", "Deutsch"},
    {WayfernLanguage::brazilianPortuguese, "pt-BR", "Português (Brasil)"},
    {WayfernLanguage::italian, "it", "Italiano"},
    {WayfernLanguage::dutch, "nl", "Nederlands"},
    {WayfernLanguage::russian, "ru", "Русский"},
    {WayfernLanguage::turkish, "tr", "Türkçe"},
    {WayfernLanguage::indonesian, "id", "Bahasa Indonesia"},
    {WayfernLanguage::vietnamese, "vi", "Tiếng Việt"},
    {WayfernLanguage::thai, "th", "ไทย"},
    {WayfernLanguage::hindi, "hi", "हिन्दी"},
    {WayfernLanguage::arabic, "ar", "العربية"},
    {WayfernLanguage::hebrew, "he", "עברית"},
}};

constexpr bool rowsFollowCaseOrder() {
  for (std::size_t index = 0; index < kLanguageRows.size(); ++index) {
    if (static_cast<std::size_t>(kLanguageRows[index].language) != index) return false;
  }
  return true;
}
static_assert(rowsFollowCaseOrder());

const LanguageRow& rowOf(WayfernLanguage language) { return kLanguageRows[static_cast<std::size_t>(language)]; }

// Locale identifiers are ASCII, and only ASCII components can match a locale code.
std::string lowercasedWithHyphens(std::string_view identifier) {
  std::string result(identifier);
  for (char& byte : result) {
    if (byte == '_') byte = '-';
    else if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return result;
}

std::vector<std::string_view> nonEmptyComponents(std::string_view text) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) components.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

WayfernLanguage chineseFor(const std::vector<std::string_view>& components) {
  auto has = [&](std::string_view component) {
    return std::find(components.begin(), components.end(), component) != components.end();
  };
  // The script decides before the region: zh-Hans-HK is simplified.
  if (has("hant")) return WayfernLanguage::traditionalChinese;
  if (has("hans")) return WayfernLanguage::simplifiedChinese;
  if (has("tw") || has("hk") || has("mo")) return WayfernLanguage::traditionalChinese;
  return WayfernLanguage::simplifiedChinese;
}

}  // namespace

std::string_view localeIdentifier(WayfernLanguage language) { return rowOf(language).localeIdentifier; }

std::string_view nativeDisplayName(WayfernLanguage language) { return rowOf(language).nativeDisplayName; }

std::optional<WayfernLanguage> wayfernLanguageFromLocaleIdentifier(std::string_view code) {
  for (const auto& row : kLanguageRows) {
    if (row.localeIdentifier == code) return row.language;
  }
  return std::nullopt;
}

std::string_view rawValue(WayfernLanguagePreference preference) {
  return foundation::caseName(preference);
}

std::optional<WayfernLanguagePreference> wayfernLanguagePreferenceFromRawValue(std::string_view text) {
  return foundation::caseFromName<WayfernLanguagePreference>(text);
}

std::optional<WayfernLanguage> explicitLanguage(WayfernLanguagePreference preference) {
  // A language's preference has the language's case name; `followSystem` names none.
  return foundation::caseFromName<WayfernLanguage>(foundation::caseName(preference));
}

foundation::Json toJSON(WayfernLanguagePreference preference) {
  return foundation::Json(std::string(rawValue(preference)));
}

foundation::Decoded<WayfernLanguagePreference> fromJSON(const foundation::Json& json,
                                                        foundation::JsonTag<WayfernLanguagePreference>) {
  return foundation::decodeStringEnum<WayfernLanguagePreference>(json, "WayfernLanguagePreference");
}

std::optional<WayfernLanguage> WayfernLanguageResolver::languageForLocaleIdentifier(std::string_view identifier) {
  const std::string normalized = lowercasedWithHyphens(identifier);
  const auto components = nonEmptyComponents(normalized);
  if (components.empty()) return std::nullopt;

  std::string_view base = components.front();
  if (base == "zh") return chineseFor(components);
  if (base == "pt") return WayfernLanguage::brazilianPortuguese;
  if (base == "iw") base = "he";
  if (base == "in") base = "id";
  return wayfernLanguageFromLocaleIdentifier(base);
}

WayfernLanguage effectiveInterfaceLanguage(WayfernLanguagePreference preference,
                                           std::span<const std::string> preferredLanguageIdentifiers) {
  if (auto language = explicitLanguage(preference)) return *language;
  for (const auto& identifier : preferredLanguageIdentifiers) {
    if (auto language = WayfernLanguageResolver::languageForLocaleIdentifier(identifier)) return *language;
  }
  return WayfernLanguage::english;
}

}  // namespace wayfern
