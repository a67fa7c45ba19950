#include "app/companion/mascot_presentation/coordinator/mascot_presentation_coordinator.hpp"

#include <exception>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>

#include "app/companion/mascot_presentation/coordinator/mascot_hidden_reasons.hpp"
#include "app/companion/mascot_presentation/coordinator/mascot_task_cancellation.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using State = MascotTargetResolutionState;
using Lifecycle = MascotPresentationCoordinatorLifecycle;
using Visibility = MascotConditionalVisibility;
using Issue = MascotPresentationRecoveryIssue;
using Disposition = MascotTargetEvaluationFailureDisposition;

const State::evaluationFailed* terminalFailure(const State& state) {
  const auto* failed = std::get_if<State::evaluationFailed>(&state.value);
  return failed && failed->disposition == Disposition::terminal ? failed : nullptr;
}

}  // namespace

std::chrono::seconds MascotPresentationCoordinator::recoveryBackOff(int attempts) {
  if (attempts <= 0) return std::chrono::seconds(1);
  if (attempts == 1) return std::chrono::seconds(2);
  return std::chrono::seconds(5);
}

std::shared_ptr<MascotPresentationCoordinator> MascotPresentationCoordinator::make(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators,
    std::shared_ptr<MascotTargetResolutionController> targetResolution) {
  return std::shared_ptr<MascotPresentationCoordinator>(new MascotPresentationCoordinator(
      std::move(mainExecutor), clock, std::move(collaborators), std::move(targetResolution)));
}

MascotPresentationCoordinator::MascotPresentationCoordinator(
    boost::asio::any_io_executor mainExecutor, foundation::Clock& clock, Collaborators collaborators,
    std::shared_ptr<MascotTargetResolutionController> targetResolution)
    : executor_(std::move(mainExecutor)), clock_(clock), given_(std::move(collaborators)) {
  published_.targetResolution = std::move(targetResolution);
}

std::expected<void, MascotPresentationCoordinatorStartFailure> MascotPresentationCoordinator::start() {
  if (published_.lifecycle != Lifecycle::idle) {
    return std::unexpected(MascotPresentationCoordinatorStartFailure::alreadyStarted{published_.lifecycle});
  }
  startRecoveryMonitoring();
  if (const auto* automatic = automaticRecovery();
      automatic && automatic->accessibilityAuthorization() == SystemPermissionAuthorization::notGranted) {
    // Recovery starts resolution once permission is granted.
    recoveryTick();
    return {};
  }
  if (auto started = startTargetResolution(); !started) {
    recordRecoveryIssue(Issue::start{started.error()});
    return std::unexpected(MascotPresentationCoordinatorStartFailure::targetResolution{started.error()});
  }
  return {};
}

void MascotPresentationCoordinator::stop() {
  releaseTask(recovery_.task);
  recovery_.nextRecoveryAt.reset();
  setRecoveryState(MascotPresentationRecoveryState::inactive);
  resetResolution();
  cleanUpOverlay();
  given_.surface->deactivate();
}

std::expected<void, MascotTargetResolutionControllerStartFailure>
MascotPresentationCoordinator::startTargetResolution() {
  auto states = published_.targetResolution->start();
  if (!states) return std::unexpected(states.error());
  const foundation::Uuid generation = resolution_.generationID;
  setLifecycle(Lifecycle::running);
  resolution_.task.emplace(executor_, runResolution(weak_from_this(), std::move(*states), generation));
  return {};
}

boost::asio::awaitable<void> MascotPresentationCoordinator::runResolution(WeakCoordinator weak,
                                                                          MascotTargetResolutionStateStream states,
                                                                          foundation::Uuid generation) {
  for (;;) {
    std::optional<State> state;
    try {
      state = co_await states.next();
    } catch (const boost::system::system_error& error) {
      if (isTaskCancellation(error)) co_return;
      throw;
    }
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) co_return;
    auto self = weak.lock();
    if (!self || !self->isRunning() || self->resolution_.generationID != generation) co_return;
    if (!state) {
      self->handleResolutionStreamEnd();
      co_return;
    }
    self->handleResolutionState(std::move(*state));
  }
}

void MascotPresentationCoordinator::handleResolutionState(MascotTargetResolutionState state) {
  const State previous = std::exchange(resolution_.handledState, state);
  std::visit(
      [&](const auto& current) {
        using Case = std::decay_t<decltype(current)>;
        if constexpr (std::is_same_v<Case, State::evaluating>) {
          handleEvaluating(current.evaluation, previous);
        } else if constexpr (std::is_same_v<Case, State::resolved>) {
          handleResolved(current.target);
        } else if constexpr (std::is_same_v<Case, State::unavailable>) {
          resolution_.continuityTarget.reset();
          handleUnavailable(current.evaluation, current.reason, current.evidence);
        } else if constexpr (std::is_same_v<Case, State::conflicted>) {
          handleConflicted(current.evaluation, current.conflict);
        } else if constexpr (std::is_same_v<Case, State::failedBeforeSelection>) {
          tearDownObservation();
          performSurfaceTransition([&](MascotSurfaceModel& surface) {
            return surface.failBeforeSelection(MascotSurfaceIssue::targeting{current.issue});
          });
        } else if constexpr (std::is_same_v<Case, State::evaluationFailed>) {
          handleEvaluationFailed(current);
        } else if constexpr (std::is_same_v<Case, State::finished>) {
          handleFinishedState();
        }
      },
      state.value);
}

void MascotPresentationCoordinator::handleEvaluating(const MascotTargetEvaluationContext& evaluation,
                                                     const MascotTargetResolutionState& previous) {
  updateContinuityTarget(evaluation, previous);
  const auto* failed = std::get_if<MascotPresentationState::failed>(&given_.surface->state().value);
  if (failed && failed->evaluation.selectionID == evaluation.selectionID && !observation_.context) {
    performSurfaceTransition([&](MascotSurfaceModel& surface) { return surface.acceptRecoveryEvaluation(evaluation); });
    return;
  }
  // The same selection evaluated again: what is shown stays.
  if (given_.surface->selectionID() == evaluation.selectionID) return;
  if (!hideOverlay(SurfaceHiddenReason::targetChanged, Visibility::visible{}, false)) return;
  tearDownObservation();
  performSurfaceTransition([&](MascotSurfaceModel& surface) { return surface.beginSelection(evaluation); });
}

void MascotPresentationCoordinator::handleResolved(const MascotResolvedWindowTarget& target) {
  resolution_.continuityTarget.reset();
  const MascotSelectionID& selection = target.evaluation.selectionID;
  const auto* failed = std::get_if<MascotPresentationState::failed>(&given_.surface->state().value);
  if (failed && failed->evaluation.selectionID == selection && !observation_.context) {
    // Only a newer evaluation brings a failed selection back.
    if (failed->evaluation.id.sequence >= target.evaluation.id.sequence) return;
    const MascotTargetEvaluationContext evaluation = target.evaluation;
    if (!performSurfaceTransition(
            [&](MascotSurfaceModel& surface) { return surface.acceptRecoveryEvaluation(evaluation); })) {
      return;
    }
    if (!isRunning()) return;
  }
  if (observation_.context && observation_.context->selectionID() == selection) {
    if (observation_.context->identity() != target.identity) {
      fail(Failure::observationIdentityMismatch{observation_.context->identity(), target.identity});
      return;
    }
    observation_.context->resolvedTarget = target;
    if (observation_.context->latestSnapshot) {
      const MascotObservationContext context = *observation_.context;
      presentObservedSnapshot(*context.latestSnapshot, context);
    }
    return;
  }
  beginObservation(target);
}

void MascotPresentationCoordinator::handleUnavailable(const MascotTargetEvaluationContext& evaluation,
                                                      const MascotTargetUnavailableReason& reason,
                                                      std::vector<WindowEvidence> evidence) {
  if (!hideOverlay(hiddenReasonForUnavailableTarget(reason), Visibility::visible{}, false)) return;
  recordUnavailableReason(reason);
  std::optional<WindowSnapshot> kept = keptSnapshotFor(evaluation.selectionID);
  performSurfaceTransition([&](MascotSurfaceModel& surface) {
    return surface.markUnavailable(evaluation, MascotPresentationUnavailableReason::target{reason}, std::move(evidence),
                                   std::move(kept));
  });
}

void MascotPresentationCoordinator::handleConflicted(const MascotTargetEvaluationContext& evaluation,
                                                     const MascotTargetConflict& conflict) {
  resolution_.continuityTarget.reset();
  if (!hideOverlay(SurfaceHiddenReason::targetEvidenceConflict, Visibility::visible{}, false)) return;
  std::optional<WindowSnapshot> kept = keptSnapshotFor(evaluation.selectionID);
  performSurfaceTransition(
      [&](MascotSurfaceModel& surface) { return surface.markConflicted(evaluation, conflict, std::move(kept)); });
}

void MascotPresentationCoordinator::handleEvaluationFailed(
    const MascotTargetResolutionState::evaluationFailed& failed) {
  resolution_.continuityTarget.reset();
  if (failed.disposition == Disposition::terminal) {
    tearDownObservation();
    failSelection(failed.evaluation, MascotSurfaceIssue::targeting{failed.issue});
    return;
  }
  if (const auto* resolver = std::get_if<MascotTargetResolutionControllerIssue::resolver>(&failed.issue.value)) {
    handleUnavailable(failed.evaluation, MascotTargetUnavailableReason::targetEvaluationFailed{resolver->failure}, {});
    return;
  }
  fail(Failure::recoverableEvaluationFailureHasTerminalIssue{failed.issue});
}

void MascotPresentationCoordinator::handleFinishedState() {
  if (!hideOverlay(SurfaceHiddenReason::coordinatorStopped, Visibility::visible{}, false)) return;
  given_.surface->deactivate();
  handleResolutionFinished();
}

std::optional<WindowSnapshot> MascotPresentationCoordinator::keptSnapshotFor(const MascotSelectionID& selection) {
  if (observationMatchesSelection(selection)) return observation_.context->latestSnapshot;
  tearDownObservation();
  return std::nullopt;
}

void MascotPresentationCoordinator::updateContinuityTarget(const MascotTargetEvaluationContext& evaluation,
                                                           const MascotTargetResolutionState& previous) {
  std::optional<MascotResolvedWindowTarget>& continuity = resolution_.continuityTarget;
  if (const auto* resolved = std::get_if<State::resolved>(&previous.value)) {
    if (resolved->target.evaluation.selectionID == evaluation.selectionID) {
      continuity = resolved->target;
    } else {
      continuity.reset();
    }
    return;
  }
  const auto* evaluating = std::get_if<State::evaluating>(&previous.value);
  const bool sameSelectionAgain = evaluating && evaluating->evaluation.selectionID == evaluation.selectionID &&
                                  continuity && continuity->evaluation.selectionID == evaluation.selectionID;
  if (!sameSelectionAgain) continuity.reset();
}

void MascotPresentationCoordinator::handleResolutionStreamEnd() {
  const State& handled = resolution_.handledState;
  if (std::holds_alternative<State::failedBeforeSelection>(handled.value) || terminalFailure(handled) ||
      std::holds_alternative<State::finished>(handled.value)) {
    handleResolutionFinished();
    return;
  }
  fail(Failure::resolutionStateStreamEnded{handled.phase()});
}

void MascotPresentationCoordinator::handleResolutionFinished() {
  if (!isRunning()) return;
  const State& handled = resolution_.handledState;
  Issue issue = Issue::resolutionFinished{};
  if (const auto* before = std::get_if<State::failedBeforeSelection>(&handled.value)) {
    issue = Issue::resolution{before->issue};
  } else if (const auto* terminal = terminalFailure(handled)) {
    issue = Issue::resolution{terminal->issue};
  }
  resetResolution();
  recordRecoveryIssue(std::move(issue));
}

void MascotPresentationCoordinator::fail(Failure failure) {
  // A late failure of an ended resolution must not start a second recovery.
  if (!isRunning()) return;
  Failure recorded = discardOverlayAfterFailure(std::move(failure));
  setConditionalVisibility(Visibility::visible{});
  published_.failure = recorded;
  observers_.notify(Field::failure);
  given_.surface->failCoordination(recorded);
  resetResolution();
  recordRecoveryIssue(Issue::coordination{std::move(recorded)});
}

bool MascotPresentationCoordinator::performSurfaceTransition(
    const std::function<MascotSurfaceModel::Refusal(MascotSurfaceModel&)>& body) {
  std::optional<Failure> refused;
  try {
    if (auto done = body(*given_.surface); !done) refused = Failure::surfaceTransition{done.error()};
  } catch (const std::exception&) {
    refused = Failure::surfaceTransitionContractViolation{};
  }
  if (!refused) return true;
  fail(std::move(*refused));
  return false;
}

bool MascotPresentationCoordinator::observationMatchesSelection(const MascotSelectionID& selection) const {
  return observation_.context && observation_.context->selectionID() == selection;
}

void MascotPresentationCoordinator::releaseTask(std::optional<foundation::OwnedTask<void>>& slot) {
  if (!slot) return;
  // Cancelled at once, a task that cancels itself and then ends without another suspension would
  // have the cancellation escape from its spawn; on the next turn it has ended, or is suspended.
  boost::asio::post(executor_, [task = std::move(*slot)]() mutable { task.cancel(); });
  slot.reset();
}

void MascotPresentationCoordinator::setConditionalVisibility(MascotConditionalVisibility value) {
  if (published_.conditionalVisibility == value) return;
  published_.conditionalVisibility = std::move(value);
  observers_.notify(Field::conditionalVisibility);
}

void MascotPresentationCoordinator::setLifecycle(MascotPresentationCoordinatorLifecycle lifecycle) {
  if (published_.lifecycle == lifecycle) return;
  published_.lifecycle = lifecycle;
  observers_.notify(Field::lifecycle);
}

void MascotPresentationCoordinator::setTransitionError(MascotPresentationTransitionError error) {
  published_.lastTransitionError = std::move(error);
  observers_.notify(Field::lastTransitionError);
}

std::expected<MascotCompanionActivationSource, MascotCompanionActivationSourceFailure>
MascotPresentationCoordinator::makeCompanionActivationSource() const {
  return wayfern::makeCompanionActivationSource(published_.conditionalVisibility,
                                                MascotSurfaceReading::of(*given_.surface));
}

}  // namespace wayfern
