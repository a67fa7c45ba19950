#pragma once
// A projected thread record: its history row and the working directory the runtime reported, from
// which the row's application is resolved later.
#include <string>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"

namespace wayfern {

struct ConversationHistoryProjectionEntry {
  ConversationHistorySummary summary;
  std::string workspacePath;  // "cwd", unchanged

  friend bool operator==(const ConversationHistoryProjectionEntry&, const ConversationHistoryProjectionEntry&) = default;
};

}  // namespace wayfern
