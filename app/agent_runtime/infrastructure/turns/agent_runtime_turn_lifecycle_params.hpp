#pragma once
// The turn named by the params of a "turn/started" or "turn/completed" notification:
// {"threadId": "...", "turn": {"id": "...", "status": "..."}, ...}. Other members are ignored.
#include <expected>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

struct AgentRuntimeTurnLifecycleParams {
  AgentTurnID turnID;
  std::string status;  // as sent; whether it fits the method is the caller's check
  friend bool operator==(const AgentRuntimeTurnLifecycleParams&, const AgentRuntimeTurnLifecycleParams&) = default;
};

// Checks, in order: the notification was routed to a thread (else expectedParamsObject); a runtime
// generation is current; the params' shape (else expectedParamsObject, also for an empty "threadId");
// "threadId" is the scope thread (else threadMismatch); the turn "id" is a valid turn identifier.
std::expected<AgentRuntimeTurnLifecycleParams, AgentRuntimeTurnLifecycleFailure> turnLifecycleParams(
    const std::optional<VadedJSONValue>& params, const std::optional<ThreadID>& scopeThread,
    const std::optional<AgentRuntimeGeneration>& runtimeGeneration);

}  // namespace wayfern
