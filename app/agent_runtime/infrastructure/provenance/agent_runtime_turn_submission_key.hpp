#pragma once
// One turn within one launch of the agent runtime.
#include <cstddef>
#include <functional>

#include "app/agent_runtime/infrastructure/provenance/provenance_hashing.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct AgentRuntimeTurnSubmissionKey {
  AgentRuntimeGeneration generation;
  ThreadID threadID;
  AgentTurnID turnID;
  friend bool operator==(const AgentRuntimeTurnSubmissionKey&, const AgentRuntimeTurnSubmissionKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeTurnSubmissionKey> {
  std::size_t operator()(const wayfern::AgentRuntimeTurnSubmissionKey& key) const noexcept {
    return wayfern::provenance_hashing::combinedHash(key.generation, key.threadID, key.turnID);
  }
};
