#pragma once
// The one catalog of the "home." texts: the home window's sections, and the history, recent
// conversations and thread texts that the conversation window, the archived-conversations page and the
// companion header show too, so a key reads the same in every view. With them the retry text the
// history pieces show. English, Hebrew and Arabic, each with every text; any other language is English.
// A key without a text shows the key itself. Views read their own keys first and these after.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

// `language` when its table has every home text, else English.
WayfernLanguage homeTextsLanguage(WayfernLanguage language);
// The key's text, or none when the catalog has none for the key.
std::optional<std::string_view> homeTextIfPresent(std::string_view key, WayfernLanguage language);
std::string homeText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& homeTextCatalog();

}  // namespace wayfern
