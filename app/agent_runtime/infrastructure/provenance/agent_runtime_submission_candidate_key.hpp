#pragma once
// One submitted message within one launch of the agent runtime.
#include <cstddef>
#include <functional>

#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"
#include "app/agent_runtime/infrastructure/provenance/provenance_hashing.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct AgentRuntimeSubmissionCandidateKey {
  AgentRuntimeGeneration generation;
  AgentSubmissionProvenanceKey submissionKey;
  friend bool operator==(const AgentRuntimeSubmissionCandidateKey&, const AgentRuntimeSubmissionCandidateKey&) = default;
};

}  // namespace wayfern

template <>
struct std::hash<wayfern::AgentRuntimeSubmissionCandidateKey> {
  std::size_t operator()(const wayfern::AgentRuntimeSubmissionCandidateKey& key) const noexcept {
    return wayfern::provenance_hashing::combinedHash(key.generation, key.submissionKey);
  }
};
