#pragma once
// The texts of the home window's account controls and of the sign-in failure sheet, by localized key,
// in the interface language: English, Arabic and Hebrew, each with every text; English where a language
// has no text of its own. A key without a text shows the key itself, so a missing text shows where it
// belongs.
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"
#include "platform/keychain/keychain_obstacle.hpp"

namespace wayfern {

class LocalizedTextCatalog;

// `language` when its table has every text of the account controls and the sheet, else English.
WayfernLanguage homeAccountTextsLanguage(WayfernLanguage language);
std::string homeAccountText(std::string_view key, WayfernLanguage language);
// The catalog itself, each language's words by key.
const LocalizedTextCatalog& homeAccountTextCatalog();

// What the person can do about what kept the keychain's store from being used, naming the keyring.
std::string homeKeychainObstacleText(const platform::KeychainObstacle& obstacle, WayfernLanguage language);

}  // namespace wayfern
