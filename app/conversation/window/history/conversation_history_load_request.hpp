#pragma once
// The identity of one debounced history load of the conversation window: a new value (another term,
// or any change of the runtime's launch state) restarts the load.
#include <string>

#include "app/runtime_composition/agent_runtime_launch_state.hpp"

namespace wayfern {

struct ConversationHistoryLoadRequest {
  std::string searchTerm;  // as typed: not trimmed
  AgentRuntimeLaunchState runtimeLaunchState;

  // Terms compare canonically (no case folding, no trimming); launch states with their payloads.
  friend bool operator==(const ConversationHistoryLoadRequest& a, const ConversationHistoryLoadRequest& b);
};

}  // namespace wayfern
