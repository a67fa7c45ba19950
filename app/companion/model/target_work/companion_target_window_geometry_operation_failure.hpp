#pragma once
// Why a geometry operation on the target window failed, and why its acknowledgement or a later snapshot
// does not answer it.
#include <variant>

#include "app/companion/model/gate/companion_attachment_execution_gate_failure.hpp"
#include "app/companion/model/target_work/companion_target_window_operation_id.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/accessibility_failure_code.hpp"
#include "app/windows/observation_model/accessibility_observation_failure.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// expected: the operation's side; actual: the acknowledgement's.
struct CompanionTargetWindowGeometryAcknowledgementFailure {
  OBSERVATION_CASE(operationMismatch, CompanionTargetWindowOperationID expected; CompanionTargetWindowOperationID actual;);
  OBSERVATION_CASE(observationMismatch, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(baselineGeometryRevisionMismatch, WindowGeometryRevision expected; WindowGeometryRevision actual;);
  OBSERVATION_CASES(CompanionTargetWindowGeometryAcknowledgementFailure, operationMismatch, observationMismatch,
                    identityMismatch, baselineGeometryRevisionMismatch);
};

// expected and baseline: the acknowledgement's side; actual: the snapshot's.
struct CompanionTargetWindowGeometryObservationFailure {
  OBSERVATION_CASE(observationMismatch, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(geometryRevisionDecreased, WindowGeometryRevision baseline; WindowGeometryRevision actual;);
  OBSERVATION_CASES(CompanionTargetWindowGeometryObservationFailure, observationMismatch, identityMismatch,
                    geometryRevisionDecreased);
};

// The one frame component an accessibility write sets.
FOUNDATION_NAMED_ENUM(CompanionTargetGeometryAttribute, position, size);

struct CompanionTargetWindowGeometryOperationFailure {
  OBSERVATION_CASE(executionGate, CompanionAttachmentExecutionGateFailure failure;);
  // The next four are declared for completeness; the gate's own refusals cover them and nothing raises them.
  OBSERVATION_CASE(contextMismatch, SurfaceTargetContextID expected; SurfaceTargetContextID actual;);
  OBSERVATION_CASE(observationMismatch, WindowObservationID expected; WindowObservationID actual;);
  OBSERVATION_CASE(identityMismatch, WindowIdentity expected; WindowIdentity actual;);
  OBSERVATION_CASE(revisionMismatch, std::uint64_t expected = 0; std::uint64_t actual = 0;);
  OBSERVATION_CASE(topology, DisplayTopologyError error;);
  OBSERVATION_CASE(frameChanged, AppKitGlobalRect expected; AppKitGlobalRect actual;);
  OBSERVATION_CASE(restoreWidthPreconditionMismatch, double expectedWidth = 0; double actualWidth = 0;
                   AppKitGlobalRect currentFrame;);
  OBSERVATION_CASE(restorePositionPreconditionMismatch, AppKitGlobalPoint expectedPosition;
                   AppKitGlobalPoint actualPosition; AppKitGlobalRect currentFrame;);
  OBSERVATION_CASE(accessibility, AccessibilityObservationFailure failure;);
  OBSERVATION_CASE(localTargetWindowUnavailable, WindowIdentity identity;);
  OBSERVATION_CASE(geometryReadContractViolation, WindowObservedFactKind fact = WindowObservedFactKind::geometry;);
  OBSERVATION_CASE(attributeWrite, WindowIdentity identity;
                   CompanionTargetGeometryAttribute attribute = CompanionTargetGeometryAttribute::position;
                   AccessibilityFailureCode code;);
  OBSERVATION_CASE(accessibilityValueCreationFailed,
                   CompanionTargetGeometryAttribute attribute = CompanionTargetGeometryAttribute::position;);
  // expected: the current frame; requested: the frame that would be written.
  OBSERVATION_CASE(compoundFrameMutationUnsupported, AppKitGlobalRect expected; AppKitGlobalRect requested;);
  OBSERVATION_CASE(postconditionMismatch, AppKitGlobalRect requested; AppKitGlobalRect actual;);
  OBSERVATION_CASE(acknowledgement, CompanionTargetWindowGeometryAcknowledgementFailure failure;);
  OBSERVATION_CASE(cancelled, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionTargetWindowGeometryOperationFailure, executionGate, contextMismatch,
                                observationMismatch, identityMismatch, revisionMismatch, topology, frameChanged,
                                restoreWidthPreconditionMismatch, restorePositionPreconditionMismatch, accessibility,
                                localTargetWindowUnavailable, geometryReadContractViolation, attributeWrite,
                                accessibilityValueCreationFailed, compoundFrameMutationUnsupported,
                                postconditionMismatch, acknowledgement, cancelled);
};

}  // namespace wayfern
