#include "app/agent_runtime/infrastructure/provenance/agent_runtime_turn_submission_unavailability.hpp"

namespace wayfern {

const std::array<AgentRuntimeTurnSubmissionUnavailability, kAgentRuntimeTurnSubmissionUnavailabilityCount>&
allAgentRuntimeTurnSubmissionUnavailabilities() {
  using U = AgentRuntimeTurnSubmissionUnavailability;
  static constexpr std::array<U, kAgentRuntimeTurnSubmissionUnavailabilityCount> all{
      U::runtimeGenerationUnavailable,
      U::runtimeGenerationMismatch,
      U::turnNotObserved,
      U::submissionCandidateUnavailable,
      U::requestRejected,
      U::invalidAuthoritativeResponse,
      U::submissionSourceConflict,
      U::conflictingRequestOrigins,
      U::conflictingAuthoritativeIdentity,
      U::multipleTurnsForSubmission,
      U::turnCompletedBeforeAssociation,
      U::resumeSnapshotInitialUserMessageUnavailable,
      U::steeringMessageCannotEstablishInitialProvenance,
      U::capacityExceeded,
  };
  return all;
}

std::string_view code(AgentRuntimeTurnSubmissionUnavailability unavailability) {
  using U = AgentRuntimeTurnSubmissionUnavailability;
  switch (unavailability) {
    case U::runtimeGenerationUnavailable: return "runtimeGenerationUnavailable";
    case U::runtimeGenerationMismatch: return "runtimeGenerationMismatch";
    case U::turnNotObserved: return "turnNotObserved";
    case U::submissionCandidateUnavailable: return "submissionCandidateUnavailable";
    case U::requestRejected: return "requestRejected";
    case U::invalidAuthoritativeResponse: return "invalidAuthoritativeResponse";
    case U::submissionSourceConflict: return "submissionSourceConflict";
    case U::conflictingRequestOrigins: return "conflictingRequestOrigins";
    case U::conflictingAuthoritativeIdentity: return "conflictingAuthoritativeIdentity";
    case U::multipleTurnsForSubmission: return "multipleTurnsForSubmission";
    case U::turnCompletedBeforeAssociation: return "turnCompletedBeforeAssociation";
    case U::resumeSnapshotInitialUserMessageUnavailable: return "resumeSnapshotInitialUserMessageUnavailable";
    case U::steeringMessageCannotEstablishInitialProvenance: return "steeringMessageCannotEstablishInitialProvenance";
    case U::capacityExceeded: return "capacityExceeded";
  }
  return "";
}

}  // namespace wayfern
