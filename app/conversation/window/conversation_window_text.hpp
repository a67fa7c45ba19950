#pragma once
// The texts of the conversation window, the recovery banner and the status menu, by localized key, in
// the interface language. A key without a text in that language falls back to English, and a key
// without an English text shows the key itself.
#include <string>
#include <string_view>

#include "app/agent_runtime/model/wayfern_language.hpp"

namespace wayfern {

std::string conversationWindowText(std::string_view key, WayfernLanguage language = WayfernLanguage::english);

}  // namespace wayfern
