#include <utility>
#include <vector>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

namespace {

std::uint64_t revisionOf(const std::optional<WindowSnapshot>& snapshot) { return snapshot ? snapshot->revision : 0; }

}  // namespace

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionCloseGeometryOutcome>>
CompanionPresentationCoordinator::stop() {
  if (!isRunning()) co_return CompanionCloseGeometryOutcome::noReservation{};
  termination_.terminationRequestIssued = true;
  setLifecycle(Lifecycle::stopping);
  co_await settleInteractionTasks();
  if (auto closed = co_await closeTileWhileStopping(); !closed) co_return std::unexpected(closed.error());
  // An initial operation under way ends within the operator's deadline; restoring before then would let its
  // write land after the restore.
  if (const auto ended = room_.initialGeometryOperationEnded) co_await ended->wait();
  CompanionCloseGeometryOutcome outcome = CompanionCloseGeometryOutcome::noReservation{};
  if (snapshots_.currentPresentationMode != CompanionPresentationMode::fullscreenTile) {
    // The gate stays open until here: the restore's operations pass through it.
    outcome = co_await restoreTargetGeometryOnClose();
    if (auto failed = failureRecordedMeanwhile(Lifecycle::stopping)) co_return std::unexpected(std::move(*failed));
  }
  given_.executionGate->revoke(CompanionAttachmentRevocationReason::userClosed);
  if (auto finished = co_await finishStop(SurfaceHiddenReason::userClosed); !finished) {
    co_return std::unexpected(finished.error());
  }
  co_return outcome;
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>>
CompanionPresentationCoordinator::stopForTargetTermination(CompanionTargetTerminationEvidence evidence) {
  if (!isRunning())
    co_return std::unexpected(Failure::targetTerminationWhileNotRunning(evidence, published_.lifecycle));
  termination_.terminationRequestIssued = true;
  setLifecycle(Lifecycle::stopping);
  given_.executionGate->revoke(CompanionAttachmentRevocationReason::targetUnavailable);
  co_await settleInteractionTasks();
  if (auto closed = co_await closeTileWhileStopping(); !closed) co_return std::unexpected(closed.error());
  co_return co_await finishStop(SurfaceHiddenReason::targetUnavailable);
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>> CompanionPresentationCoordinator::finishStop(
    SurfaceHiddenReason reason) {
  auto hidden = co_await presentHidden(reason, revisionOf(snapshots_.latestSnapshot));
  if (auto failed = failureRecordedMeanwhile(Lifecycle::stopping)) co_return std::unexpected(std::move(*failed));
  if (!hidden) co_return failAndReturn(std::move(hidden.error()));
  if (auto retired = retirePresentation(); !retired) co_return failAndReturn(std::move(retired.error()));
  tearDownObservation();
  setLifecycle(Lifecycle::stopped);
  co_return Outcome<void>();
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>>
CompanionPresentationCoordinator::closeTileWhileStopping() {
  if (auto failed = failureRecordedMeanwhile(Lifecycle::stopping)) co_return std::unexpected(std::move(*failed));
  auto closed = co_await closePresenterFullscreenTile();
  if (auto failed = failureRecordedMeanwhile(Lifecycle::stopping)) co_return std::unexpected(std::move(*failed));
  if (!closed) co_return failAndReturn(std::move(closed.error()));
  co_return Outcome<void>();
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::settleInteractionTasks() {
  auto activation = std::exchange(tasks_.activation, std::nullopt);
  auto explicitActivation = std::exchange(tasks_.explicitTargetActivation, std::nullopt);
  auto drag = std::exchange(tasks_.dragOperation, std::nullopt);
  // The exit resolution is let finish: the tile is then gone before the panel is hidden.
  auto fullscreenExit = std::exchange(tasks_.fullscreenExitResolution, std::nullopt);
  if (activation) activation->cancel();
  if (explicitActivation) explicitActivation->cancel();
  if (drag) drag->cancel();
  if (activation) co_await activation->join();
  if (explicitActivation) co_await explicitActivation->join();
  if (drag) co_await drag->join();
  if (fullscreenExit) co_await fullscreenExit->join();
  drag_.fullscreenExitResolution = CompanionFullscreenExitResolution::inactive{};
  drag_.fullscreenExitWindowedGeometryObservedAt.reset();
  drag_.dragContext.reset();
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>>
CompanionPresentationCoordinator::closePresenterFullscreenTile() {
  auto closed = co_await closeFullscreenTileWithinDeadline(clock_, given_.presenter);
  if (!closed) co_return std::unexpected(Failure::presentation(std::move(closed.error())));
  co_return Outcome<void>();
}

CompanionPresentationCoordinator::Outcome<void> CompanionPresentationCoordinator::retirePresentation() {
  if (auto dismissed = given_.presenter->dismiss(); !dismissed) {
    return std::unexpected(Failure::presentation(std::move(dismissed.error())));
  }
  if (auto deactivated = given_.surface->deactivate(); !deactivated) {
    return std::unexpected(Failure::surface(std::move(deactivated.error())));
  }
  return {};
}

void CompanionPresentationCoordinator::tearDownObservation() {
  activity_.deferredTargetPointerInteraction.reset();
  termination_.pendingTerminationRequest.reset();
  given_.sources.controller->stop();
  cancelTask(tasks_.observation);
  cancelTask(tasks_.focusedWindow);
  stopTargetActivityVerification();
  cancelTask(tasks_.pointerInteraction);
  cancelTask(tasks_.activation);
  cancelTask(tasks_.explicitTargetActivation);
  cancelTask(tasks_.dragOperation);
  cancelTask(tasks_.fullscreenExitResolution);
  cancelTask(tasks_.geometryObservationDeadline);
  cancelTask(tasks_.geometryObservationSettlement);
  snapshots_.queue.clear();
  drag_.fullscreenExitResolution = CompanionFullscreenExitResolution::inactive{};
  drag_.fullscreenExitWindowedGeometryObservedAt.reset();
  drag_.dragContext.reset();
  drag_.spacePresentationSuppression = CompanionSpacePresentationSuppression::inactive{};
}

}  // namespace wayfern
