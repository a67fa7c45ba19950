#pragma once
// The state of a companion's presentation coordinator, in one record per concern. The coordinator holds
// one of each; every task it owns is in `CompanionCoordinatorTasks`, so teardown finds them all.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/companion/presentation/activation_display/companion_application_activation_display_scope.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_presentation_state.hpp"
#include "app/companion/presentation/coordinator/companion_coordinator_termination.hpp"
#include "app/companion/presentation/decisions/companion_initial_geometry_lifecycle.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_processing_queue.hpp"
#include "app/companion/presentation/drag_and_spaces/companion_fullscreen_exit_resolution.hpp"
#include "app/companion/presentation/drag_and_spaces/companion_group_drag_context.hpp"
#include "app/companion/presentation/drag_and_spaces/companion_space_presentation_suppression.hpp"
#include "app/companion/presentation/room_making/companion_pending_geometry_observation.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"
#include "app/companion/presentation/target_activity/companion_explicit_target_activation_failure.hpp"
#include "app/companion/presentation/target_activity/companion_interaction_failure.hpp"
#include "app/companion/presentation/target_activity/companion_target_activity_verification_failure.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The observed properties: observers are told the field once it was written (`lifecycle` only when it
// changed).
FOUNDATION_NAMED_ENUM(CompanionPresentationCoordinatorField, lifecycle, presentationState, lastInteractionFailure,
                      initialGeometryReservationFailure, lastSupplementaryIncident,
                      lastTargetActivityVerificationFailure, cleanupFailure);

// The coordinator's tasks by kind, one of each at a time.
FOUNDATION_NAMED_ENUM(CompanionCoordinatorTask, observation, focusedWindow, targetActivityVerification,
                      pointerInteraction, activation, explicitTargetActivation, dragOperation, fullscreenExitResolution,
                      geometryObservationDeadline, geometryObservationSettlement, failureRetirement);

struct CompanionCoordinatorPublishedState {
  CompanionPresentationCoordinatorLifecycle lifecycle = CompanionPresentationCoordinatorLifecycle::inactive;
  CompanionPresentationState presentationState = CompanionPresentationState::inactive{};
  std::optional<CompanionInteractionFailure> lastInteractionFailure;
  std::optional<CompanionTargetWindowGeometryOperationFailure> initialGeometryReservationFailure;
  std::optional<WindowObservationSupplementarySourceIncident> lastSupplementaryIncident;
  std::optional<CompanionTargetActivityVerificationFailure> lastTargetActivityVerificationFailure;
  // Retiring the panel after a terminal failure failed.
  std::optional<CompanionPresentationFailure> cleanupFailure;
};

using CompanionExplicitTargetActivationResult = std::expected<void, CompanionExplicitTargetActivationFailure>;

// The presenter's retirement after a terminal failure: awaited by the host and by the task that then asks
// for termination, so its end is an outcome any number of waiters share.
struct CompanionFailureRetirement {
  std::optional<foundation::OwnedTask<void>> task;
  std::shared_ptr<foundation::SharedOutcome<bool>> finished;
};

struct CompanionCoordinatorTasks {
  std::optional<foundation::OwnedTask<void>> observation;
  std::optional<foundation::OwnedTask<void>> focusedWindow;
  std::optional<foundation::OwnedTask<void>> targetActivityVerification;
  std::optional<foundation::OwnedTask<void>> pointerInteraction;
  std::optional<foundation::OwnedTask<void>> activation;
  std::optional<foundation::OwnedTask<CompanionExplicitTargetActivationResult>> explicitTargetActivation;
  std::optional<foundation::OwnedTask<void>> dragOperation;
  std::optional<foundation::OwnedTask<void>> fullscreenExitResolution;
  std::optional<foundation::OwnedTask<void>> geometryObservationDeadline;
  std::optional<foundation::OwnedTask<void>> geometryObservationSettlement;
  CompanionFailureRetirement failureRetirement;
  // Tasks that let go of their own handle while they still run: kept, not cancelled, until they end.
  std::vector<foundation::OwnedTask<void>> released;
};

// The snapshot path: intake, processing and what the last presentation left.
struct CompanionCoordinatorSnapshotPath {
  CompanionSnapshotProcessingQueue queue;
  // The last admitted snapshot.
  std::optional<WindowSnapshot> latestSnapshot;
  // The target geometry beside which the panel was last presented.
  std::optional<WindowGeometry> lastPresentationGeometry;
  std::optional<CompanionPresentationMode> currentPresentationMode;
  std::optional<CompanionPlacementDisplayBoundary> lastPlacementDisplayBoundary;
  CompanionTargetApplicationState appliedTargetApplicationState = CompanionTargetApplicationState::inactive;
};

// The initial shrink or move of the target and its upkeep until the companion closes.
struct CompanionCoordinatorRoomMaking {
  CompanionInitialGeometryLifecycle initialGeometryLifecycle;
  std::optional<CompanionTargetGeometryReservation> geometryReservation;
  // The revision of the snapshot the reservation was made with.
  std::uint64_t geometryReservationRevision = 0;
  std::optional<CompanionPendingGeometryObservation> pendingGeometryObservation;
  // Resolved once the initial operation under way has ended and its result is recorded; a stop waits for
  // it, so that no write of it lands after the restore.
  std::shared_ptr<foundation::SharedOutcome<bool>> initialGeometryOperationEnded;
};

// What the coordinator believes about the target's activity, and the runs that keep it current.
struct CompanionCoordinatorTargetActivity {
  // A press on the target kept for later use.
  std::optional<WindowEvidence> deferredTargetPointerInteraction;
  std::optional<std::int32_t> frontmostProcessID;
  std::optional<WindowIdentity> focusedWindowIdentity;
  CompanionApplicationActivationDisplayScope applicationActivationDisplayScope =
      CompanionApplicationActivationDisplayScope::unresolved{};
  std::optional<foundation::Uuid> applicationActivationResolutionID;
  std::optional<foundation::Uuid> targetActivityVerificationID;
  // An explicit opening activated the target before the panel showed: the panel takes the keyboard once
  // it first shows beside the target, so that the person types into the companion they opened.
  bool panelKeyAwaitingPresentation = false;
};

// Group drags, space transitions and the way back from a full-screen tile.
struct CompanionCoordinatorDragAndSpaces {
  CompanionSpacePresentationSuppression spacePresentationSuppression =
      CompanionSpacePresentationSuppression::inactive{};
  CompanionFullscreenExitResolution fullscreenExitResolution = CompanionFullscreenExitResolution::inactive{};
  // When windowed geometry was last observed during a tile exit.
  std::optional<std::chrono::system_clock::time_point> fullscreenExitWindowedGeometryObservedAt;
  std::optional<CompanionGroupDragContext> dragContext;
};

using CompanionCloseRequestHandler = std::function<void(const CompanionActivationID&)>;
using CompanionTerminationRequestHandler =
    std::function<boost::asio::awaitable<void>(CompanionActivationID, CompanionCoordinatorTerminationRequest)>;

// At most one termination request leaves a coordinator; the first one made before the owner accepts
// requests waits for it.
struct CompanionCoordinatorTermination {
  CompanionCloseRequestHandler closeRequestHandler;
  CompanionTerminationRequestHandler terminationRequestHandler;
  bool terminationRequestIssued = false;
  bool terminationRequestsEnabled = false;
  std::optional<CompanionCoordinatorTerminationRequest> pendingTerminationRequest;
};

}  // namespace wayfern
