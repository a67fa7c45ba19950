#pragma once
// The current turn lifecycle of one thread, read on demand.
#include <cstdint>
#include <optional>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_completion.hpp"

namespace wayfern {

struct AgentRuntimeTurnLifecycleSnapshot {
  std::optional<AgentRuntimeGeneration> generation;  // the bus's current runtime generation
  std::optional<AgentTurnID> activeTurnID;
  bool turnStartPending = false;  // a "turn/start" was sent and its turn has not started yet
  std::optional<AgentRuntimeTurnCompletion> lastCompletion;
  std::uint64_t lifecycleRevision = 0;

  // A thread the bus keeps no route for: no turn, nothing pending, revision 0.
  static AgentRuntimeTurnLifecycleSnapshot withoutRoute(std::optional<AgentRuntimeGeneration> generation) {
    return {.generation = generation,
            .activeTurnID = std::nullopt,
            .turnStartPending = false,
            .lastCompletion = std::nullopt,
            .lifecycleRevision = 0};
  }

  friend bool operator==(const AgentRuntimeTurnLifecycleSnapshot&,
                         const AgentRuntimeTurnLifecycleSnapshot&) = default;
};

}  // namespace wayfern
