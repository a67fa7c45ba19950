#pragma once
// The texts of the conversation window, the recovery banner and the status menu, by localized key, in
// the interface language: English, Hebrew and Arabic, each with every text; its "home." keys are the
// shared home catalog's. Any other language is English. A key without a text shows the key itself.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

std::string conversationWindowText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);
// The key's text in the language (English where the language has none), or none when the catalogue has
// no text for the key.
std::optional<std::string> conversationWindowTextIfPresent(std::string_view key, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& conversationWindowTextCatalog();

}  // namespace wayfern
