#include "app/agent_runtime/infrastructure/provenance/agent_runtime_queued_submission_id.hpp"

namespace wayfern {

std::optional<AgentRuntimeQueuedSubmissionID> AgentRuntimeQueuedSubmissionID::make(std::string_view value) {
  if (value.empty() || value.size() > kByteLimit) return std::nullopt;
  return AgentRuntimeQueuedSubmissionID(std::string(value));
}

}  // namespace wayfern
