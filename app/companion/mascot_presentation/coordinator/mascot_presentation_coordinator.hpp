#pragma once
// Turns the mascot's target resolution into the figure shown on another application's window. Once
// started it runs the resolution controller and handles its states one at a time: each new selection
// hides the overlay, each resolved target gets exactly one window observation, and every snapshot of
// that window becomes a presentation decision, a layout and, where it changes what is shown, one
// directive for the overlay presenter, issued by the surface model. While the overlay is shown it is
// checked for occlusion. Failures end the current resolution and hand over to recovery, which starts a
// fresh controller with back-off.
//
// Everything runs on the main executor it was made with; its tasks hold it weakly and check, after
// every wait, that they still belong to the current resolution before they act.
//
//   auto coordinator = MascotPresentationCoordinator::make(mainExecutor, clock, collaborators, controller);
//   coordinator->start();   // or a start failure
//   ...
//   coordinator->stop();
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_observation_context.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_overlay_occlusion_cadence.hpp"
#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"
#include "app/companion/mascot_presentation/mascot_conditional_visibility.hpp"
#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_presentation/mascot_overlay_occlusion_policy.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_lifecycle.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_recovery_vocabulary.hpp"
#include "app/companion/mascot_presentation/mascot_snapshot_presentation_policy.hpp"
#include "app/companion/mascot_presentation/mascot_surface_model.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"
#include "app/home_settings/mascot_appearance_catalog/mascot_appearance_model.hpp"
#include "app/windows/observation_controller/window_observation_controller.hpp"
#include "app/windows/observation_sources/observation_source_interfaces.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The observable fields, named to observers when written. The lifecycle, the conditional visibility, the
// recovery state and the controller are told only when they change.
FOUNDATION_NAMED_ENUM(MascotPresentationCoordinatorField, lifecycle, failure, lastTransitionError,
                      conditionalVisibility, targetResolution, recoveryState, lastRecoveryIssue);

class MascotPresentationCoordinator : public std::enable_shared_from_this<MascotPresentationCoordinator> {
 public:
  using Field = MascotPresentationCoordinatorField;
  using Failure = MascotPresentationCoordinatorFailure;

  // What the coordinator is built with and keeps for its whole life.
  struct Collaborators {
    std::shared_ptr<MascotSurfaceModel> surface;
    std::shared_ptr<const MascotAppearanceModel> appearance;
    std::shared_ptr<WindowObservationControllerCreating> observationFactory;
    std::shared_ptr<WindowManagedDisplayProviding> managedDisplaySource;
    MascotOverlayLayoutPolicy overlayLayoutPolicy;
    std::shared_ptr<MascotOverlayPresenting> overlayPresenter;
    std::shared_ptr<OnScreenWindowOrderingSource> overlayOcclusionSource;
    std::shared_ptr<DesktopTopologyProviding> overlayOcclusionTopologyProvider;
    MascotOverlayOcclusionPolicy overlayOcclusionPolicy;
    MascotOverlayOcclusionCadence overlayOcclusionCadence;
    MascotPresentationRecovery recovery;
    MascotSnapshotPresentationPolicy snapshotPolicy;
    MascotConditionalVisibilityPolicy conditionalVisibilityPolicy;
  };

  // Recovery watches once a second; restarts wait 1, 2 and then 5 seconds; ten healthy seconds forgive.
  static constexpr std::chrono::seconds kRecoveryMonitoringPeriod{1};
  static constexpr int kRecoveryAttemptCap = 3;
  static constexpr std::chrono::seconds kRecoveryHealthyPeriod{10};
  static std::chrono::seconds recoveryBackOff(int attempts);

  static std::shared_ptr<MascotPresentationCoordinator> make(
      boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators,
      std::shared_ptr<MascotTargetResolutionController> targetResolution);
  MascotPresentationCoordinator(const MascotPresentationCoordinator&) = delete;
  MascotPresentationCoordinator& operator=(const MascotPresentationCoordinator&) = delete;

  // Only from `idle`. Without accessibility permission it returns normally and waits for it.
  std::expected<void, MascotPresentationCoordinatorStartFailure> start();
  // Ends everything, whatever the lifecycle; never fails.
  void stop();

  MascotPresentationCoordinatorLifecycle lifecycle() const { return published_.lifecycle; }
  const std::optional<Failure>& failure() const { return published_.failure; }
  const std::optional<MascotPresentationTransitionError>& lastTransitionError() const {
    return published_.lastTransitionError;
  }
  const MascotConditionalVisibility& conditionalVisibility() const { return published_.conditionalVisibility; }
  const std::shared_ptr<MascotTargetResolutionController>& targetResolution() const {
    return published_.targetResolution;
  }
  MascotPresentationRecoveryState recoveryState() const { return published_.recoveryState; }
  const std::optional<MascotPresentationRecoveryIssue>& lastRecoveryIssue() const {
    return published_.lastRecoveryIssue;
  }
  const MascotSurfaceModel& surface() const { return *given_.surface; }
  // The recovery bookkeeping, for observers and diagnostics.
  int recoveryAttempts() const { return recovery_.attempts; }
  std::optional<foundation::ContinuousClock::time_point> nextRecoveryAt() const { return recovery_.nextRecoveryAt; }

  // The window the mascot stands on with the snapshot its target was made from; reads only.
  std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure> makeCompanionActivationSource()
      const;

  std::uint64_t addChangeObserver(std::function<void(Field)> observer) { return observers_.add(std::move(observer)); }
  void removeChangeObserver(std::uint64_t token) { observers_.remove(token); }
  // The surface's own observers: its directive and snapshot, which the activation source is read from.
  std::uint64_t addSurfaceObserver(std::function<void(MascotSurfaceField)> observer) {
    return given_.surface->addObserver(std::move(observer));
  }
  void removeSurfaceObserver(std::uint64_t token) { given_.surface->removeObserver(token); }

 private:
  using WeakCoordinator = std::weak_ptr<MascotPresentationCoordinator>;
  enum class PresentOutcome { shown, layoutUnavailable, stopped };

  // What others watch.
  struct Published {
    MascotPresentationCoordinatorLifecycle lifecycle = MascotPresentationCoordinatorLifecycle::idle;
    std::optional<Failure> failure;
    std::optional<MascotPresentationTransitionError> lastTransitionError;
    MascotConditionalVisibility conditionalVisibility = MascotConditionalVisibility::visible{};
    std::shared_ptr<MascotTargetResolutionController> targetResolution;
    MascotPresentationRecoveryState recoveryState = MascotPresentationRecoveryState::inactive;
    std::optional<MascotPresentationRecoveryIssue> lastRecoveryIssue;
  };
  // The current target resolution: a new generation at every reset.
  struct ResolutionRun {
    foundation::Uuid generationID = foundation::Uuid::random();
    std::optional<foundation::OwnedTask<void>> task;
    MascotTargetResolutionState handledState = MascotTargetResolutionState::idle{};
    // The last resolved target, kept while its selection is evaluated again.
    std::optional<MascotResolvedWindowTarget> continuityTarget;
  };
  struct ObservationRun {
    std::optional<foundation::OwnedTask<void>> task;
    std::optional<MascotObservationConnectionID> activeConnectionID;
    std::optional<MascotObservationContext> context;
    std::optional<MascotObservationAttempt> attempt;
    // The geometry of the last snapshot shown, given back to the snapshot policy.
    std::optional<WindowGeometry> lastPresentationGeometry;
  };
  struct OcclusionRun {
    std::optional<foundation::OwnedTask<void>> task;
    std::optional<MascotOverlayOcclusionProposal> proposal;
    std::optional<MascotOverlayOcclusion> activeOcclusion;
    std::optional<foundation::Uuid> visibleProposalID;  // the proposal whose overlay is shown
  };
  struct RecoveryRun {
    std::optional<foundation::OwnedTask<void>> task;
    std::optional<foundation::ContinuousClock::time_point> nextRecoveryAt;
    std::optional<foundation::ContinuousClock::time_point> healthySince;
    int attempts = 0;
    bool requiresNewGeneration = false;
  };

  MascotPresentationCoordinator(boost::asio::any_io_executor mainExecutor, foundation::Clock& clock,
                                Collaborators collaborators,
                                std::shared_ptr<MascotTargetResolutionController> targetResolution);

  // Resolution (mascot_presentation_coordinator.cpp).
  std::expected<void, MascotTargetResolutionControllerStartFailure> startTargetResolution();
  static boost::asio::awaitable<void> runResolution(WeakCoordinator weak, MascotTargetResolutionStateStream states,
                                                    foundation::Uuid generation);
  void handleResolutionState(MascotTargetResolutionState state);
  void handleEvaluating(const MascotTargetEvaluationContext& evaluation, const MascotTargetResolutionState& previous);
  void handleResolved(const MascotResolvedWindowTarget& target);
  void handleUnavailable(const MascotTargetEvaluationContext& evaluation, const MascotTargetUnavailableReason& reason,
                         std::vector<WindowEvidence> evidence);
  void handleConflicted(const MascotTargetEvaluationContext& evaluation, const MascotTargetConflict& conflict);
  void handleEvaluationFailed(const MascotTargetResolutionState::evaluationFailed& failed);
  void handleFinishedState();
  void handleResolutionStreamEnd();
  void handleResolutionFinished();
  void updateContinuityTarget(const MascotTargetEvaluationContext& evaluation,
                              const MascotTargetResolutionState& previous);
  // The snapshot an unavailable or conflicted selection keeps; tears a foreign observation down.
  std::optional<WindowSnapshot> keptSnapshotFor(const MascotSelectionID& selection);
  void fail(Failure failure);
  // False when the surface refused and the failure was recorded.
  bool performSurfaceTransition(const std::function<MascotSurfaceModel::Refusal(MascotSurfaceModel&)>& body);
  bool observationMatchesSelection(const MascotSelectionID& selection) const;
  void setConditionalVisibility(MascotConditionalVisibility value);
  void setLifecycle(MascotPresentationCoordinatorLifecycle lifecycle);
  void setTransitionError(MascotPresentationTransitionError error);
  bool isRunning() const { return published_.lifecycle == MascotPresentationCoordinatorLifecycle::running; }
  // Empties `slot` and cancels its task on the executor's next turn (the task may be the one running).
  void releaseTask(std::optional<foundation::OwnedTask<void>>& slot);

  // Observation connections (mascot_presentation_coordinator_observation.cpp).
  void beginObservation(const MascotResolvedWindowTarget& target);
  bool isObservationRestartAllowed(const MascotObservationAttempt& attempt,
                                   const MascotResolvedWindowTarget& target) const;
  void tearDownObservation();
  static boost::asio::awaitable<void> runObservation(WeakCoordinator weak,
                                                     std::shared_ptr<WindowObservationController> controller,
                                                     MascotObservationConnectionID connection,
                                                     MascotSelectionID selection);
  void handleObservationStartupFailure(const WindowObservationControllerFailure& failure,
                                       const MascotObservationConnectionID& connection,
                                       const MascotSelectionID& selection);
  bool handleObservationEvent(const WindowObservationControllerEvent& event,
                              const MascotObservationConnectionID& connection, const MascotSelectionID& selection);
  void handleObservationStreamEnd(const MascotObservationConnectionID& connection, const MascotSelectionID& selection);
  void finishObservation(const MascotObservationConnectionID& connection, const MascotSelectionID& selection);
  std::expected<MascotObservationConnectionLookup, Failure> lookUpObservationConnection(
      const MascotObservationConnectionID& connection, const MascotSelectionID& selection);
  MascotStaleObservationCallback staleFrom(const MascotTargetResolutionState& state,
                                           const MascotObservationConnectionID& connection,
                                           const MascotSelectionID& selection) const;
  // The lookup of a callback of kind `kind`: the current context, or nothing when the callback was
  // stale (recorded) or inconsistent (failed).
  MascotObservationContext* currentContextFor(MascotObservationCallbackKind kind,
                                              const MascotObservationConnectionID& connection,
                                              const MascotSelectionID& selection);
  std::expected<void, Failure> recordSupplementarySourceIncident(
      const WindowObservationSupplementarySourceIncident& incident, const MascotObservationConnectionID& connection);
  std::expected<MascotObservationContext*, Failure> acceptObservedSnapshot(const WindowSnapshot& snapshot,
                                                                           const MascotObservationContext& context);

  // Snapshots and target loss (mascot_presentation_coordinator_snapshots.cpp).
  bool handleObservedSnapshot(const WindowSnapshot& snapshot, const MascotObservationConnectionID& connection,
                              const MascotSelectionID& selection);
  // The lookup and the acceptance of a snapshot event: a copy of the updated context, or nothing when
  // the event was stale (recorded) or inconsistent (failed); either ends the event loop.
  std::optional<MascotObservationContext> acceptedContextFor(const WindowSnapshot& snapshot,
                                                             const MascotObservationConnectionID& connection,
                                                             const MascotSelectionID& selection);
  bool handleSnapshotForResolutionState(const WindowSnapshot& snapshot, const MascotObservationContext& context);
  bool presentObservedSnapshot(const WindowSnapshot& snapshot, const MascotObservationContext& context);
  bool handleObservedTargetLoss(const WindowSnapshot& snapshot, MascotTargetUnavailableReason reason,
                                const MascotObservationConnectionID& connection, const MascotSelectionID& selection);
  // Hides for `reason` and marks the evaluation unavailable; true when presentation goes on.
  bool hideAsUnavailable(const MascotTargetEvaluationContext& evaluation, const MascotTargetUnavailableReason& reason,
                         std::vector<WindowEvidence> evidence, std::optional<WindowSnapshot> snapshot);

  // Showing and hiding (mascot_presentation_coordinator_overlay.cpp).
  bool hideOverlay(SurfaceHiddenReason reason, MascotConditionalVisibility conditionalVisibility,
                   bool keepsOcclusionMonitoring);
  PresentOutcome presentOverlay(const MascotPresentationTarget& target, const WindowSnapshot& snapshot);
  PresentOutcome handleOverlayLayoutFailure(const MascotOverlayLayoutFailure& failure,
                                            const MascotPresentationTarget& target, const WindowSnapshot& snapshot);
  bool showOverlayProposal(const MascotOverlayOcclusionProposal& proposal);
  Failure discardOverlayAfterFailure(Failure failure);
  bool failSelection(const MascotTargetEvaluationContext& evaluation, MascotSurfaceIssue issue);
  bool applyToPresenter(const MascotSurfaceDirective& directive);

  // Occlusion monitoring (mascot_presentation_coordinator_occlusion.cpp).
  void startOcclusionMonitoring();
  void stopOcclusionMonitoring();
  static boost::asio::awaitable<void> runOcclusionMonitoring(WeakCoordinator weak);
  boost::asio::awaitable<void> checkOverlayOcclusion();
  bool isOcclusionProposalCurrent(const foundation::Uuid& proposalID) const;
  void showCurrentProposalAfterUnclearCheck(const foundation::Uuid& proposalID);

  // Recovery (mascot_presentation_coordinator_recovery.cpp).
  void startRecoveryMonitoring();
  static boost::asio::awaitable<void> runRecoveryMonitoring(WeakCoordinator weak);
  void recordRecoveryIssue(MascotPresentationRecoveryIssue issue);
  void recordUnavailableReason(const MascotTargetUnavailableReason& reason);
  void markRecoveryHealthy();
  void recoveryTick();
  bool enterWaitingForAccessibility();
  void resetResolution();
  bool cleanUpOverlay();
  void setRecoveryState(MascotPresentationRecoveryState state);
  const MascotPresentationRecovery::automatic* automaticRecovery() const;

  boost::asio::any_io_executor executor_;
  foundation::Clock& clock_;
  const Collaborators given_;
  Published published_;
  ResolutionRun resolution_;
  ObservationRun observation_;
  OcclusionRun occlusion_;
  RecoveryRun recovery_;
  foundation::ObserverListOf<Field> observers_;
};

}  // namespace wayfern
