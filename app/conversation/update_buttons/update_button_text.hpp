#pragma once
// The texts of the update buttons and of their instructions alert, by localized key, in the interface
// language: English, Arabic and Hebrew, each with every text; English in any other language, the key
// itself where no table has it.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

std::string updateButtonText(std::string_view key, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& updateButtonTextCatalog();

}  // namespace wayfern
