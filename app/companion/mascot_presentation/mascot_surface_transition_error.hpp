#pragma once
// Why the mascot surface refused a transition or a directive; a refusal changes nothing.
#include <cstdint>
#include <variant>

#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The surface state without payload.
FOUNDATION_NAMED_ENUM(MascotPresentationPhase, inactive, resolving, targeted, suspended, unavailable, conflicted,
                      failedBeforeSelection, failed);

// The kind of change a transition makes.
FOUNDATION_NAMED_ENUM(MascotTargetTransitionEvent, targetUpdate, suspend, unavailable, conflict, failure);

struct MascotSurfaceTransitionError {
  // A recovery evaluation not newer than the last accepted one.
  OBSERVATION_CASE(recoveryEvaluationNotAdvanced, MascotTargetEvaluationContext evaluation;);
  OBSERVATION_CASE(selectionOrder, MascotSelectionOrderViolation violation;);
  OBSERVATION_CASE(selectionMismatch, MascotTargetTransitionEvent event{}; MascotSelectionID expected;
                   MascotSelectionID actual;);
  // The state has no selection that accepts the event.
  OBSERVATION_CASE(eventNotExpected, MascotTargetTransitionEvent event{}; MascotSelectionID selectionID;
                   MascotPresentationPhase phase{};);
  OBSERVATION_CASE(beforeSelectionFailureNotExpected, MascotPresentationPhase phase{};);
  OBSERVATION_CASE(targetIdentityChanged, MascotSelectionID selectionID; WindowIdentity expected;
                   WindowIdentity actual;);
  OBSERVATION_CASE(observationScopeChanged, MascotSelectionID selectionID; WindowIdentity identity;
                   WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(evaluationScopeChanged, MascotSelectionID selectionID; foundation::Uuid expected;
                   foundation::Uuid actual;);
  OBSERVATION_CASE(evaluationSequenceDecreased, MascotSelectionID selectionID; std::uint64_t highestAccepted = 0;
                   std::uint64_t actual = 0;);
  OBSERVATION_CASE(evaluationIdentifierChangedWithoutSequence, MascotSelectionID selectionID;
                   std::uint64_t sequence = 0; foundation::Uuid expected; foundation::Uuid actual;);
  OBSERVATION_CASE(evaluationIdentifierReused, MascotSelectionID selectionID; foundation::Uuid identifier;
                   std::uint64_t previousSequence = 0; std::uint64_t actualSequence = 0;);
  OBSERVATION_CASE(snapshotRevisionDecreased, MascotSelectionID selectionID; WindowIdentity identity;
                   std::uint64_t current = 0; std::uint64_t actual = 0;);
  // The same snapshot revision with no newer evaluation.
  OBSERVATION_CASE(targetProgressNotIncreasing, MascotSelectionID selectionID; WindowObservationID observationID;
                   std::uint64_t snapshotRevision = 0; std::uint64_t evaluationSequence = 0;);
  // The snapshot given with a target is not the target's snapshot.
  OBSERVATION_CASE(snapshotToken, SurfaceAttachmentError error;);
  OBSERVATION_CASE(commandOrder, SurfaceCommandOrderError error;);
  OBSERVATION_CASE(attachment, SurfaceAttachmentError error;);
  OBSERVATION_CASES_OUT_OF_LINE(MascotSurfaceTransitionError, recoveryEvaluationNotAdvanced, selectionOrder,
                                selectionMismatch, eventNotExpected, beforeSelectionFailureNotExpected,
                                targetIdentityChanged, observationScopeChanged, evaluationScopeChanged,
                                evaluationSequenceDecreased, evaluationIdentifierChangedWithoutSequence,
                                evaluationIdentifierReused, snapshotRevisionDecreased, targetProgressNotIncreasing,
                                snapshotToken, commandOrder, attachment);
};

}  // namespace wayfern
