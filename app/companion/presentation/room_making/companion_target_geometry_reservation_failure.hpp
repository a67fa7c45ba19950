#pragma once
// Why the companion could not keep, confirm or give back the room it made beside its target window.
#include <vector>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The two parts of the target's frame the companion may change and give back.
FOUNDATION_NAMED_ENUM(CompanionTargetGeometryRestorationComponent, position, width);

// expected: the reservation's side (or the acknowledgement's); actual: what a snapshot or a fresh read showed.
struct CompanionTargetGeometryReservationFailure {
  OBSERVATION_CASE(geometryUnavailable, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};
                   std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(geometryConflicted, std::vector<AppKitGlobalRect> candidateFrames;);
  OBSERVATION_CASE(observationChanged, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(identityChanged, WindowIdentity expected; WindowIdentity actual;);
  // Declared for completeness: the deadline commits the acknowledged frame instead of timing out.
  OBSERVATION_CASE(initialReservationObservationTimedOut, CompanionTargetWindowOperationID operationID;
                   WindowGeometryRevision baselineGeometryRevision; WindowGeometryRevision latestGeometryRevision;);
  OBSERVATION_CASE(initialReservationObservationDeadlineWaitFailed, CompanionTargetWindowOperationID operationID;);
  OBSERVATION_CASE(initialReservationObservationSettlementWaitFailed, CompanionTargetWindowOperationID operationID;);
  // The observed frame changed another component than the adjustment's own.
  OBSERVATION_CASE(initialAdjustmentMutatedUnexpectedComponents,
                   CompanionTargetGeometryAdjustmentKind kind = CompanionTargetGeometryAdjustmentKind::shrinkWidth;
                   AppKitGlobalRect expected; AppKitGlobalRect actual;);
  OBSERVATION_CASE(restorationInvalidated, CompanionTargetGeometryRestorationComponent component =
                                               CompanionTargetGeometryRestorationComponent::position;);
  OBSERVATION_CASE(freshReadExpectedPositionMismatch, AppKitGlobalPoint reservationExpected;
                   AppKitGlobalPoint operationExpected;);
  OBSERVATION_CASE(freshReadPositionChangeNotConfirmed, AppKitGlobalPoint expected; AppKitGlobalPoint actual;);
  OBSERVATION_CASE(freshReadExpectedWidthMismatch, double reservationExpected = 0; double operationExpected = 0;);
  OBSERVATION_CASE(freshReadWidthChangeNotConfirmed, double expected = 0; double actual = 0;);
  // Declared for completeness: each recording replaces the reservation whole.
  OBSERVATION_CASE(initialReservationAlreadyExists, );
  // An initial-geometry operation would start while the previous one still awaits its observation.
  OBSERVATION_CASE(initialReservationOperationPending, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionTargetGeometryReservationFailure, geometryUnavailable, geometryConflicted,
                                observationChanged, identityChanged, initialReservationObservationTimedOut,
                                initialReservationObservationDeadlineWaitFailed,
                                initialReservationObservationSettlementWaitFailed,
                                initialAdjustmentMutatedUnexpectedComponents, restorationInvalidated,
                                freshReadExpectedPositionMismatch, freshReadPositionChangeNotConfirmed,
                                freshReadExpectedWidthMismatch, freshReadWidthChangeNotConfirmed,
                                initialReservationAlreadyExists, initialReservationOperationPending);
};

}  // namespace wayfern
