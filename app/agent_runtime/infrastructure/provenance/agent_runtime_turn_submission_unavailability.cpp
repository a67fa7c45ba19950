#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"

namespace wayfern {

const std::array<AgentRuntimeTurnSubmissionUnavailability, kAgentRuntimeTurnSubmissionUnavailabilityCount>&
allAgentRuntimeTurnSubmissionUnavailabilities() {
  return foundation::allCases<AgentRuntimeTurnSubmissionUnavailability>();
}

std::string_view code(AgentRuntimeTurnSubmissionUnavailability unavailability) {
  return foundation::caseName(unavailability);
}

}  // namespace wayfern
