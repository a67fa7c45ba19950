#pragma once
// One history row: a runtime thread as the history lists show it.
#include <chrono>
#include <optional>
#include <string>

#include "app/agent_ids/thread_id.hpp"
#include "app/agent_runtime/history_projection/conversation_history_target_application_resolution.hpp"
#include "app/agent_runtime/history_projection/conversation_history_thread_status.hpp"

namespace wayfern {

struct ConversationHistorySummary {
  ThreadID id;
  ConversationHistoryTargetApplicationResolution targetApplicationResolution;
  std::optional<std::string> name;  // absent differs from the empty text
  std::string preview;
  std::chrono::sys_seconds updatedAt;  // the thread's recency, whole seconds
  ConversationHistoryThreadStatus status;

  friend bool operator==(const ConversationHistorySummary&, const ConversationHistorySummary&) = default;
};

// History order: the later `updatedAt` first, then the smaller identifier text.
inline bool historyOrderedBefore(const ConversationHistorySummary& a, const ConversationHistorySummary& b) {
  if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
  return a.id.rawValue() < b.id.rawValue();
}

}  // namespace wayfern
