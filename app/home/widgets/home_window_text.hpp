#pragma once
// The texts of the home window's own sections (hero, permission card and gates, mascot picker, warnings),
// by localized key, in the interface language: English, Arabic and Hebrew, each with every text; a key a
// language lacks is English, and a key without any text shows the key itself.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

// `language` when its table has every text of the home window's sections, else English.
WayfernLanguage homeWindowTextsLanguage(WayfernLanguage language);
std::string homeWindowText(std::string_view key, WayfernLanguage language);
// The key's text, or none when the catalogue has none for the key in any language.
std::optional<std::string> homeWindowTextIfPresent(std::string_view key, WayfernLanguage language);
// The format keys take the appearance ID: "home.pet.%@" and "Character %@".
std::string homeWindowFormat(std::string_view key, std::string_view argument, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& homeWindowTextCatalog();

}  // namespace wayfern
