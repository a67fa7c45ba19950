#include "app/agent_runtime/infrastructure/provenance/agent_submission_provenance_key.hpp"

namespace wayfern {

std::optional<AgentSubmissionClientUserMessageID> AgentSubmissionClientUserMessageID::make(std::string_view value) {
  if (value.empty() || value.size() > kByteLimit) return std::nullopt;
  return AgentSubmissionClientUserMessageID(std::string(value));
}

}  // namespace wayfern
