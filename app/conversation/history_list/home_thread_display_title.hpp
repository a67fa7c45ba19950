#pragma once
// The title the history rows, the recent conversations, the conversation window and the status menu show
// for a thread.
#include <string>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

// The thread's name when not empty (as it is), else the first line of its preview holding more than
// white space (trimmed; any line break separates lines, CR LF counting as one), else "untitled".
std::string displayTitle(const ConversationHistorySummary& summary, WayfernLanguage language = WayfernLanguage::english);

}  // namespace wayfern
