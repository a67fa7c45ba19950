#pragma once
// What a thread route keeps of the thread's turns: the active turn and what holds it, the one pending
// turn start, the turn requests on their way, the last completion and the lifecycle revision. Part of
// AgentRuntimeThreadRouteState, a value like it.
#include <cstdint>
#include <optional>

#include "app/agent_runtime/infrastructure/error_observation/agent_runtime_corvane_business_error_observation.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_pending_turn_context.hpp"
#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"
#include "app/computer_use/tool_values/computer_vision_service_selection.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

struct AgentRuntimeThreadTurnState {
  bool activeTurnDeliveryLease = false;
  std::optional<AgentTurnID> activeTurnID;
  // Turn-submitting requests counted before they are sent and not yet ended.
  std::int64_t incomingTurnRequests = 0;
  AgentRuntimeCorvaneBusinessErrorObservation::Service activeErrorService =
      AgentRuntimeCorvaneBusinessErrorObservation::Service::unknown;
  std::optional<AgentRuntimePendingTurnContext> pendingTurnContext;
  std::optional<ComputerVisionServiceSelection> activeVisionServiceSelection;
  std::optional<AgentRuntimeTurnCompletion> lastTurnCompletion;
  std::uint64_t turnLifecycleRevision = 0;

  friend bool operator==(const AgentRuntimeThreadTurnState&, const AgentRuntimeThreadTurnState&) = default;
};

}  // namespace wayfern
