#pragma once
// The end of one turn as recorded on its thread's route and published to lifecycle observers.
#include <cstdint>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_terminal_status.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct AgentRuntimeTurnCompletion {
  AgentRuntimeGeneration generation;
  ThreadID threadID;
  AgentTurnID turnID;
  AgentRuntimeTurnTerminalStatus status = AgentRuntimeTurnTerminalStatus::completed;
  std::uint64_t lifecycleRevision = 0;  // the thread's revision after this completion was applied
  friend bool operator==(const AgentRuntimeTurnCompletion&, const AgentRuntimeTurnCompletion&) = default;
};

}  // namespace wayfern
