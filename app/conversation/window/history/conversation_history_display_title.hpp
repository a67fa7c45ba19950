#pragma once
// The title a history row, the window and the status menu show for a thread.
#include <string>

#include "app/shared_values/wayfern_language.hpp"
#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"

namespace wayfern {

// The thread's name when not empty, else the first non-empty line of its preview, else "untitled".
std::string displayTitle(const ConversationHistorySummary& summary, WayfernLanguage language = WayfernLanguage::english);

}  // namespace wayfern
