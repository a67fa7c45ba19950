#pragma once
// What the runtime bus kept of the pending command that a successful response answers: all that the
// provenance projections read of it.
#include <optional>

#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/infrastructure/provenance/agent_runtime_submission_origin.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"

namespace wayfern {

struct AgentRuntimeAnsweredCommand {
  AgentRuntimeMethod method = AgentRuntimeMethod::turnStart;
  std::optional<AgentRuntimeSubmissionOrigin> submissionOrigin;  // when the request submitted a user message
  AgentRuntimeGeneration runtimeGeneration;                      // the generation it was sent under
  std::optional<ThreadID> threadID;                              // the thread it named, if any
  friend bool operator==(const AgentRuntimeAnsweredCommand&, const AgentRuntimeAnsweredCommand&) = default;
};

}  // namespace wayfern
