#pragma once
// The words of the archived conversations page in the interface language. Its "home." keys read as in
// every other view, from the shared home catalog; the page keeps only its button texts. Hebrew and Arabic
// have texts of their own; any other language is English.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

std::string settingsArchivedConversationsText(std::string_view key, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& settingsArchivedConversationsTextCatalog();

}  // namespace wayfern
