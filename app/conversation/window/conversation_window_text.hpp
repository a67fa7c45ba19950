#pragma once
// The texts of the conversation window, the recovery banner and the status menu, by localized key, in
// the interface language: Hebrew and Arabic have texts of their own for the window's title and the
// status menu; its "home." keys are the shared home catalog's. Any other text is English in every
// language. A key without a text shows the key itself.
#include <optional>
#include <string>
#include <string_view>

#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

std::string conversationWindowText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);
// The key's text in the language (English where the language has none), or none when the catalogue has
// no text for the key.
std::optional<std::string> conversationWindowTextIfPresent(std::string_view key, WayfernLanguage language);

}  // namespace wayfern
