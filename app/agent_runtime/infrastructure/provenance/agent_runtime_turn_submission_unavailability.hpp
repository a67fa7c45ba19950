#pragma once
// Why a turn's submission provenance cannot be established. The code is stable: consumers (the
// browser turn-source relay among them) pass it on as it is.
#include <array>
#include <cstddef>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentRuntimeTurnSubmissionUnavailability,
  runtimeGenerationUnavailable,  // for consumers asking without a runtime; the ledger never gives it
  runtimeGenerationMismatch,     // for consumers asking about another launch; the ledger never gives it
  turnNotObserved,
  submissionCandidateUnavailable,
  requestRejected,
  invalidAuthoritativeResponse,
  submissionSourceConflict,
  conflictingRequestOrigins,
  conflictingAuthoritativeIdentity,
  multipleTurnsForSubmission,
  turnCompletedBeforeAssociation,
  resumeSnapshotInitialUserMessageUnavailable,
  steeringMessageCannotEstablishInitialProvenance,
  capacityExceeded
);

inline constexpr std::size_t kAgentRuntimeTurnSubmissionUnavailabilityCount =
    foundation::caseCount<AgentRuntimeTurnSubmissionUnavailability>;

// Every case, in declaration order.
const std::array<AgentRuntimeTurnSubmissionUnavailability, kAgentRuntimeTurnSubmissionUnavailabilityCount>&
allAgentRuntimeTurnSubmissionUnavailabilities();

// The raw value: the case name.
std::string_view code(AgentRuntimeTurnSubmissionUnavailability unavailability);

}  // namespace wayfern
