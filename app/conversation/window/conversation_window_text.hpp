#pragma once
// The texts of the conversation window, the recovery banner and the status menu, by localized key, in
// the interface language. Only English texts exist yet, and every language shows them. A key without a
// text shows the key itself.
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_runtime/model/wayfern_language.hpp"

namespace wayfern {

std::string conversationWindowText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);
// The key's text in the language, or none when the table has none for it (no fallback).
std::optional<std::string> conversationWindowTextIfPresent(std::string_view key, WayfernLanguage language);

}  // namespace wayfern
