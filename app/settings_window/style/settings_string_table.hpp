#pragma once
// The words of the settings texts in the interface language. A language without the key falls back to
// English, then to the text's English default, and a key without any words shows the key itself.
#include <span>
#include <string>
#include <string_view>

#include "app/settings_window/style/settings_texts.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

std::string settingsText(const SettingsText& text, WayfernLanguage language);
// A count text's words for a plural form other than one: the table's text under the key followed by
// the form's name ("settings.extensions.mcp.tools.few"), the text's own words where it has none.
std::string settingsPluralFormText(const SettingsText& text, std::string_view form, WayfernLanguage language);
// The one language of a page or dialog whose texts are the settings texts under `keyGroups` (a key
// itself, or the keys below it: "settings.memory" holds "settings.memory.title"): `language` when its
// table has words for every one of them, else English.
WayfernLanguage settingsLanguageCovering(std::span<const std::string_view> keyGroups, WayfernLanguage language);
// The table itself, each language's words by key.
const LocalizedTextCatalog& settingsTextCatalog();

}  // namespace wayfern
