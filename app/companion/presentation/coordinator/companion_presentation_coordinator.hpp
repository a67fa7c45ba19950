#pragma once
// Keeps one companion panel attached beside one window of another application (the target) for the life
// of one companion activation. Once started it consumes the target's snapshots from its observation
// controller, the focused-window events of the target's process and the pointer presses, one task each,
// and turns every snapshot into waiting, hiding or presenting the panel beside the target; it makes room
// by shrinking or moving the target once, follows it, and gives the room back when the user closes the
// companion. `fail` is its one terminal path: the gate refuses all further work, observation ends, the
// panel is retired in the background and the owner is asked to end the activation.
//
// Everything runs on the main executor it was made with. The coordinator lives in a std::shared_ptr; each
// of its tasks holds it weakly and checks, after every wait, that it is still running and that the work it
// started is still the current one. Calls that wait on the target or the window manager carry deadlines.
//
//   auto coordinator = CompanionPresentationCoordinator::make(mainExecutor, clock, std::move(collaborators));
//   presenter->setInteractionHandler(coordinator->panelInteractionHandler());
//   if (auto started = co_await coordinator->start(); !started) co_await coordinator->awaitFailureRetirement();
//   ...
//   auto outcome = co_await coordinator->stop();   // the user closed the companion
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/companion/model/presentation/companion_panel_interaction.hpp"
#include "app/companion/model/presentation/companion_presenting.hpp"
#include "app/companion/presentation/coordinator/companion_close_geometry_outcome.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_state.hpp"
#include "app/companion/presentation/coordinator/companion_visible_presentation_outcome.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class CompanionPresentationCoordinator : public std::enable_shared_from_this<CompanionPresentationCoordinator> {
 public:
  using Failure = CompanionPresentationCoordinatorFailure;
  using Lifecycle = CompanionPresentationCoordinatorLifecycle;
  using Field = CompanionPresentationCoordinatorField;
  using Task = CompanionCoordinatorTask;
  template <class T>
  using Outcome = std::expected<T, Failure>;

  using Collaborators = CompanionPresentationCoordinatorCollaborators;

  static std::shared_ptr<CompanionPresentationCoordinator> make(boost::asio::any_io_executor mainExecutor,
                                                                foundation::Clock& clock, Collaborators collaborators);
  ~CompanionPresentationCoordinator();
  CompanionPresentationCoordinator(const CompanionPresentationCoordinator&) = delete;
  CompanionPresentationCoordinator& operator=(const CompanionPresentationCoordinator&) = delete;

  // Once, from `inactive`. A failure before `starting` changes nothing; a later one went through `fail`.
  boost::asio::awaitable<Outcome<void>> start();
  // The user closed the companion: the target gets back the room the companion took, unless the user
  // changed it. Outside `running` nothing happens and the outcome is `noReservation`.
  boost::asio::awaitable<Outcome<CompanionCloseGeometryOutcome>> stop();
  // The target window closed or its process ended; the target's geometry is left as it is.
  boost::asio::awaitable<Outcome<void>> stopForTargetTermination(CompanionTargetTerminationEvidence evidence);
  // Records the first terminal failure and ends everything; later calls change nothing. Never waits.
  void fail(Failure failure);
  // Hands `request` to the owner once; held back while requests are not enabled.
  boost::asio::awaitable<void> requestTermination(CompanionCoordinatorTerminationRequest request);

  // The owner's side of termination requests and closing.
  void setCloseRequestHandler(CompanionCloseRequestHandler handler);
  void setTerminationRequestHandler(CompanionTerminationRequestHandler handler);
  // Accepts requests from now on and issues the one held back, if any.
  boost::asio::awaitable<void> enableTerminationRequests();
  const std::optional<CompanionCoordinatorTerminationRequest>& pendingTerminationRequest() const {
    return termination_.pendingTerminationRequest;
  }
  bool terminationRequestIssued() const { return termination_.terminationRequestIssued; }

  // The handler the composition installs on the presenter; it holds the coordinator weakly.
  std::function<void(const CompanionPanelInteraction&)> panelInteractionHandler();
  // Returns once the presenter's retirement after a terminal failure has ended; at once when none runs.
  boost::asio::awaitable<void> awaitFailureRetirement();

  // Target activity, activation and interactions: operations for the host

  // Brings the target to the front as a click on the visible panel does; reports to the caller only.
  boost::asio::awaitable<CompanionExplicitTargetActivationResult> activateTargetExplicitly();
  // The panel's interactions as the presenter's handler hands them on; ignored unless running.
  void handlePanelInteraction(const CompanionPanelInteraction& interaction);
  // Where the target's frames are reconciled, and whether a press on the target is under way.
  const CompanionGeometryFusion& geometryFusion() const { return given_.snapshotPolicy.geometryFusion(); }

  // What it was made for, and the scope its gate admits work in: the host checks both against its claim.
  const CompanionActivationContext& activationContext() const { return given_.activationContext; }
  const CompanionAttachmentExecutionScope& executionScope() const { return given_.executionGate->scope(); }
  Lifecycle lifecycle() const { return published_.lifecycle; }
  const CompanionPresentationState& presentationState() const { return published_.presentationState; }
  const std::optional<CompanionInteractionFailure>& lastInteractionFailure() const {
    return published_.lastInteractionFailure;
  }
  const std::optional<CompanionTargetWindowGeometryOperationFailure>& initialGeometryReservationFailure() const {
    return published_.initialGeometryReservationFailure;
  }
  const std::optional<WindowObservationSupplementarySourceIncident>& lastSupplementaryIncident() const {
    return published_.lastSupplementaryIncident;
  }
  const std::optional<CompanionTargetActivityVerificationFailure>& lastTargetActivityVerificationFailure() const {
    return published_.lastTargetActivityVerificationFailure;
  }
  const std::optional<CompanionPresentationFailure>& cleanupFailure() const { return published_.cleanupFailure; }
  // Whether a task of `kind` is held (the failure retirement: until it has ended).
  bool hasTask(Task kind) const;
  const std::optional<WindowSnapshot>& latestSnapshot() const { return snapshots_.latestSnapshot; }
  const CompanionSnapshotProcessingQueue& snapshotProcessingQueue() const { return snapshots_.queue; }
  const CompanionCoordinatorSnapshotPath& snapshotPath() const { return snapshots_; }
  const CompanionCoordinatorRoomMaking& roomMaking() const { return room_; }
  const CompanionCoordinatorTargetActivity& targetActivity() const { return activity_; }
  const CompanionCoordinatorDragAndSpaces& dragAndSpaces() const { return drag_; }

  std::uint64_t addChangeObserver(std::function<void(Field)> observer) { return observers_.add(std::move(observer)); }
  void removeChangeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  using WeakCoordinator = std::weak_ptr<CompanionPresentationCoordinator>;

  CompanionPresentationCoordinator(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                   Collaborators collaborators);

  // Observed state (companion_presentation_coordinator.cpp).
  void setLifecycle(Lifecycle lifecycle);
  void setPresentationState(CompanionPresentationState state);
  void setLastSupplementaryIncident(WindowObservationSupplementarySourceIncident incident);
  void setCleanupFailure(CompanionPresentationFailure failure);
  bool isRunning() const { return published_.lifecycle == Lifecycle::running; }
  // After a wait inside `start` or a stop path, which left the lifecycle at `stillIn`: the terminal
  // failure recorded meanwhile, if any.
  std::optional<Failure> failureRecordedMeanwhile(Lifecycle stillIn) const;
  SurfaceTargetContextID targetContextID() const { return given_.activationContext.targetContextID(); }
  const SurfaceID& gateSurfaceID() const { return given_.executionGate->scope().surfaceID; }
  // Starts `body` on the main executor; the coordinator keeps the handle.
  foundation::OwnedTask<void> spawn(boost::asio::awaitable<void> body);
  // Empties `slot` and cancels its task on the executor's next turn (it may be the task that calls).
  template <class T>
  void cancelTask(std::optional<foundation::OwnedTask<T>>& slot);
  // Empties `slot` without cancelling: for the task that calls, which goes on until it ends by itself.
  void releaseRunningTask(std::optional<foundation::OwnedTask<void>>& slot);

  // Start and the event loops (companion_presentation_coordinator_start.cpp).
  static boost::asio::awaitable<void> runObservationEvents(WeakCoordinator weak, WindowObservationEventStream events);
  static boost::asio::awaitable<void> runFocusedWindowEvents(WeakCoordinator weak,
                                                             ObservationStream<FocusedWindowDiscoveryEvent> events);
  static boost::asio::awaitable<void> runPointerInteractions(WeakCoordinator weak,
                                                             ObservationStream<PrimaryPointerInteractionEvent> events);

  // Failure and termination requests (companion_presentation_coordinator_failure_path.cpp).
  static boost::asio::awaitable<void> retirePresenterAfterFailure(
      WeakCoordinator weak, std::shared_ptr<foundation::SharedOutcome<bool>> finished);
  static boost::asio::awaitable<void> requestTerminationAfterRetirement(
      WeakCoordinator weak, std::shared_ptr<foundation::SharedOutcome<bool>> retired);
  // `fail`, then the same failure for the caller to return.
  std::unexpected<Failure> failAndReturn(Failure failure);

  // Shutdown (companion_presentation_coordinator_shutdown.cpp).
  boost::asio::awaitable<void> settleInteractionTasks();
  boost::asio::awaitable<Outcome<void>> closePresenterFullscreenTile();
  Outcome<void> retirePresentation();
  void tearDownObservation();
  // Hides for `reason` and retires the panel: the common end of both stop paths.
  boost::asio::awaitable<Outcome<void>> finishStop(SurfaceHiddenReason reason);
  // Closing the tile within a stop path: a failure of it goes through `fail`.
  boost::asio::awaitable<Outcome<void>> closeTileWhileStopping();

  // Snapshot intake (companion_presentation_coordinator_snapshot_intake.cpp).
  boost::asio::awaitable<void> handleControllerEvent(WindowObservationControllerEvent event);
  boost::asio::awaitable<void> submitSnapshot(WindowSnapshot snapshot);

  // Snapshot processing (companion_presentation_coordinator_snapshot_processing.cpp).
  boost::asio::awaitable<void> processSnapshot(WindowSnapshot snapshot);
  Outcome<void> validateSnapshot(const WindowSnapshot& snapshot) const;
  boost::asio::awaitable<void> presentSnapshot(WindowSnapshot snapshot, CompanionPresentationMode mode,
                                               WindowGeometry geometry);
  void applyTargetApplicationState();

  // Hiding and showing the panel (companion_presentation_coordinator_hidden.cpp, ..._layout.cpp).
  boost::asio::awaitable<Outcome<void>> presentHidden(SurfaceHiddenReason reason, std::uint64_t revision);
  Outcome<CompanionManagedDisplay> placementDisplay() const;
  Outcome<double> presentationContentWidth() const;
  Outcome<CompanionPlacement> companionPlacement(const WindowGeometry& geometry, CompanionPresentationMode mode) const;
  // Beside `targetFrame`, kept on the display whose visible frame is `visibleFrame`.
  Outcome<AppKitGlobalRect> companionFrameBeside(const AppKitGlobalRect& targetFrame,
                                                 const AppKitGlobalRect& visibleFrame) const;
  boost::asio::awaitable<Outcome<CompanionVisiblePresentationOutcome>> presentVisible(CompanionPresentationMode mode,
                                                                                      WindowSnapshot snapshot,
                                                                                      AppKitGlobalRect frame);

  // The concerns below are called by the spine with these signatures; their other members follow them.

  // Room-making and restore

  // Never fails: a failure is the `notRestored` outcome.
  boost::asio::awaitable<CompanionCloseGeometryOutcome> restoreTargetGeometryOnClose();
  // Whether the target's geometry is settled for presentation (no unconfirmed change pending).
  boost::asio::awaitable<Outcome<bool>> resolvePendingGeometryObservation(WindowSnapshot snapshot,
                                                                          WindowGeometry geometry);
  boost::asio::awaitable<Outcome<void>> reconcileGeometryReservation(WindowSnapshot snapshot);
  boost::asio::awaitable<Outcome<CompanionInitialGeometryOperationResult>> reserveInitialTargetGeometry(
      CompanionTargetGeometryAdjustment adjustment, WindowGeometry geometry, WindowSnapshot snapshot);
  Outcome<void> completeInitialGeometryWithoutOperation(CompanionInitialGeometryStage stage);
  // The steps that only room-making takes (companion_presentation_coordinator_room_making_steps.hpp).
  struct RoomMakingSteps;

  // Target activity, activation and interactions

  // Does nothing under `preserveCurrentActivity`.
  boost::asio::awaitable<Outcome<void>> performInitialTargetActivation(WindowSnapshotToken token);
  boost::asio::awaitable<void> handleFocusedWindowEvent(FocusedWindowDiscoveryEvent event);
  boost::asio::awaitable<void> handleApplicationActivation(std::int32_t processID);
  boost::asio::awaitable<void> handlePrimaryPointerInteraction(PrimaryPointerInteractionEvent event);
  void updateTargetActivityVerification();
  void stopTargetActivityVerification();
  // A press on the target kept during a space change becomes the pointer interaction under way.
  void applyDeferredTargetPointerInteraction();
  void setLastInteractionFailure(std::optional<CompanionInteractionFailure> failure);
  // The other steps of this concern (companion_target_activity_steps.hpp).
  friend struct CompanionTargetActivitySteps;

  // Drag, space suppression and full-screen exit

  // True: the snapshot waits for the full-screen exit hand-over.
  bool shouldDeferForFullscreenExit(const WindowSnapshot& snapshot);
  // True: presentation is held while the target's desktop changes space.
  boost::asio::awaitable<bool> beginSpaceSuppressionIfNeeded(WindowSnapshot snapshot);
  bool continueSpaceSuppression(const WindowSnapshot& snapshot,
                                const CompanionSpacePresentationSuppression::active& suppression);
  void noteWindowedGeometryEvidence(const WindowSnapshot& snapshot, bool presentsAsTile);
  Outcome<CompanionDesktopPresentationGateDecision> applyDesktopPresentationGate(const WindowSnapshot& snapshot);
  // From the panel: a drag moves the panel at once and the target one move at a time; a tile exit began.
  void beginGroupDrag(const AppKitGlobalRect& panelFrame);
  void updateGroupDrag(CompanionPanelTranslation translation, bool ended);
  void submitGroupDragMovement();
  void beginFullscreenExitResolution();
  friend struct CompanionGroupDragSteps;
  friend struct CompanionFullscreenExitSteps;

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  // Never replaced; only the snapshot policy in it changes.
  Collaborators given_;
  CompanionCoordinatorPublishedState published_;
  CompanionCoordinatorTasks tasks_;
  CompanionCoordinatorSnapshotPath snapshots_;
  CompanionCoordinatorRoomMaking room_;
  CompanionCoordinatorTargetActivity activity_;
  CompanionCoordinatorDragAndSpaces drag_;
  CompanionCoordinatorTermination termination_;
  foundation::ObserverListOf<Field> observers_;
};

}  // namespace wayfern
