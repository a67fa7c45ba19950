#pragma once
// The shell's own interface texts, by key, in the effective interface language; English where a
// language has no text of its own for a key. Keys it does not hold are the conversation window's texts.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

class LocalizedTextCatalog;

// A key the catalog does not know gives the key itself, so a missing text shows where it belongs.
std::string shellText(std::string_view key, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& shellTextCatalog();

}  // namespace wayfern
