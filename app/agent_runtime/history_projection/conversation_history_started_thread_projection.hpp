#pragma once
// A thread the runtime reports as started: its history row and whether it belongs in the history
// lists at all (ephemeral threads and threads started by other threads stay out).
#include <expected>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_entry.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"

namespace wayfern {

struct ConversationHistoryStartedThreadProjection {
  ConversationHistoryProjectionEntry entry;
  bool isVisibleInTopLevelHistory = false;

  // From the params of a "thread/started" notification: {"thread": {..., "ephemeral": bool,
  // "source": text|object}}. Every failure of the thread carries index 0.
  static std::expected<ConversationHistoryStartedThreadProjection, ConversationHistoryProjectionFailure> init(
      const VadedJSONValue& params);

  friend bool operator==(const ConversationHistoryStartedThreadProjection&,
                         const ConversationHistoryStartedThreadProjection&) = default;
};

}  // namespace wayfern
