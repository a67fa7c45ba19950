#pragma once
// Every terminal failure of a companion's presentation coordinator, in one vocabulary: whatever ends the
// coordinator is recorded as one of these by its one failure path, shown in its presentation state and
// handed to the caller of the operation that failed. The case name is the stable code.
#include <cstdint>
#include <string_view>
#include <variant>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/gate/companion_attachment_execution_gate_failure.hpp"
#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/target_work/companion_target_activation.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_reading.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_lifecycle.hpp"
#include "app/companion/presentation/decisions/companion_initial_geometry_lifecycle.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_presentation_decision.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_processing_queue.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"
#include "app/companion/surface/companion_surface_transition_error.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_observation_source_error.hpp"
#include "app/windows/observation_sources/source_event_vocabulary.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases in their fixed order, and what each carries.
#define COMPANION_PRESENTATION_COORDINATOR_FAILURE_CASES                                                         \
  ((managedDisplay, WindowManagedDisplayFailure))                                                              \
  ((displayTopology, DisplayTopologyError))                                                                    \
  ((controllerIdentityMismatch, IdentityMismatch, ((WindowIdentity, expected))((WindowIdentity, actual))))     \
  ((observationStart, WindowObservationControllerFailure))                                                     \
  ((initialTargetActivation, CompanionTargetActivationFailure))                                                \
  ((targetTerminationWhileNotRunning, TerminationWhileNotRunning,                                              \
    ((CompanionTargetTerminationEvidence, evidence))((CompanionPresentationCoordinatorLifecycle, lifecycle))))  \
  ((executionGate, CompanionAttachmentExecutionGateFailure))                                                   \
  ((snapshotIdentityMismatch, IdentityMismatch, ((WindowIdentity, expected))((WindowIdentity, actual))))       \
  ((snapshotObservationMismatch, ObservationMismatch,                                                          \
    ((WindowObservationID, expected))((WindowObservationID, actual))))                                         \
  ((snapshotRevisionDecreased, RevisionDecrease, ((std::uint64_t, previous))((std::uint64_t, actual))))        \
  ((surface, CompanionSurfaceTransitionError))                                                                 \
  ((snapshotPolicy, CompanionSnapshotPresentationFailure))                                                     \
  ((placement, CompanionPlacementFailure))                                                                     \
  ((targetOperation, CompanionTargetWindowGeometryOperationFailure))                                           \
  ((geometryObservation, CompanionTargetWindowGeometryObservationFailure))                                     \
  ((geometryReservation, CompanionTargetGeometryReservationFailure))                                           \
  ((initialGeometryLifecycle, CompanionInitialGeometryTransitionFailure))                                      \
  ((presentation, CompanionPresentationFailure))                                                               \
  ((observation, WindowObservationControllerFailure))                                                          \
  ((observationRecoveryExhausted, RecoveryExhaustion, ((WindowEvidenceSource, source))((int, attempts))))       \
  ((focusedWindowObservation, FocusedWindowDiscoveryFailure))                                                  \
  ((pointerInteractionObservation, PrimaryPointerInteractionFailure))                                          \
  ((invalidPointerInteractionEvidence, WindowEvidenceSource))                                                  \
  ((applicationActivationDisplay, CompanionApplicationActivationDisplayResolutionFailure))                     \
  ((startOutsideInactive))                                                                                     \
  ((snapshotProcessing, CompanionSnapshotProcessingQueueFailure))                                              \
  ((focusedWindowObservationEndedUnexpectedly))                                                                \
  ((observationEndedUnexpectedly))

class CompanionPresentationCoordinatorFailure {
 public:
  struct IdentityMismatch {
    WindowIdentity expected;
    WindowIdentity actual;
    friend bool operator==(const IdentityMismatch&, const IdentityMismatch&) = default;
  };
  struct ObservationMismatch {
    WindowObservationID expected;
    WindowObservationID actual;
    friend bool operator==(const ObservationMismatch&, const ObservationMismatch&) = default;
  };
  struct RevisionDecrease {
    std::uint64_t previous = 0;
    std::uint64_t actual = 0;
    friend bool operator==(const RevisionDecrease&, const RevisionDecrease&) = default;
  };
  // The host stopped the coordinator for its target's end while it was not running.
  struct TerminationWhileNotRunning {
    CompanionTargetTerminationEvidence evidence = CompanionTargetTerminationEvidence::windowClosed;
    CompanionPresentationCoordinatorLifecycle lifecycle = CompanionPresentationCoordinatorLifecycle::inactive;
    friend bool operator==(const TerminationWhileNotRunning&, const TerminationWhileNotRunning&) = default;
  };
  // The observation controller gave up restarting a source after `attempts` tries.
  struct RecoveryExhaustion {
    WindowEvidenceSource source = WindowEvidenceSource::accessibility;
    int attempts = 0;
    friend bool operator==(const RecoveryExhaustion&, const RecoveryExhaustion&) = default;
  };

  using Payload =
      std::variant<std::monostate, WindowManagedDisplayFailure, DisplayTopologyError, IdentityMismatch,
                   WindowObservationControllerFailure, CompanionTargetActivationFailure, TerminationWhileNotRunning,
                   CompanionAttachmentExecutionGateFailure, ObservationMismatch, RevisionDecrease,
                   CompanionSurfaceTransitionError, CompanionSnapshotPresentationFailure, CompanionPlacementFailure,
                   CompanionTargetWindowGeometryOperationFailure, CompanionTargetWindowGeometryObservationFailure,
                   CompanionTargetGeometryReservationFailure, CompanionInitialGeometryTransitionFailure,
                   CompanionPresentationFailure, RecoveryExhaustion, FocusedWindowDiscoveryFailure,
                   PrimaryPointerInteractionFailure, WindowEvidenceSource,
                   CompanionApplicationActivationDisplayResolutionFailure, CompanionSnapshotProcessingQueueFailure>;
  FOUNDATION_FAILURE_CASES(CompanionPresentationCoordinatorFailure, COMPANION_PRESENTATION_COORDINATOR_FAILURE_CASES);

  // The case name, e.g. "observationEndedUnexpectedly".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // The payload of the case, when it carries a `T`.
  template <class T>
  const T* payloadIf() const {
    return std::get_if<T>(&payload());
  }
};

}  // namespace wayfern
