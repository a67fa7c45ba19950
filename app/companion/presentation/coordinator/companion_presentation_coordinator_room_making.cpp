#include <utility>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

namespace wayfern {

namespace {

using Result = CompanionInitialGeometryOperationResult;
using Stage = CompanionInitialGeometryStage;

}  // namespace

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>>
CompanionPresentationCoordinator::reserveInitialTargetGeometry(CompanionTargetGeometryAdjustment adjustment,
                                                               WindowGeometry geometry, WindowSnapshot snapshot) {
  auto applied =
      co_await executeInitialGeometryOperation(adjustment, Stage::initial, snapshot, adjustment.originalFrame);
  if (!applied || !applied->resolved || !isRunning()) co_return applied;
  recordGeometryReservation(adjustment.originalFrame, applied->frame, snapshot);
  if (adjustment.kind == CompanionTargetGeometryAdjustmentKind::moveLeft) co_return applied;
  geometry.frame = applied->frame;
  co_return co_await evaluateRemainingMove(std::move(geometry), std::move(snapshot), adjustment.originalFrame);
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<bool>>
CompanionPresentationCoordinator::resolvePendingGeometryObservation(WindowSnapshot snapshot, WindowGeometry geometry) {
  if (!room_.pendingGeometryObservation) {
    auto settled = room_.initialGeometryLifecycle.isSettledWithoutPendingObservation();
    if (!settled) co_return std::unexpected(Failure::initialGeometryLifecycle(std::move(settled.error())));
    co_return *settled;
  }
  const CompanionPendingGeometryObservation pending = *room_.pendingGeometryObservation;
  auto changed = pending.acknowledgement.validateObservation(snapshot);
  if (!changed) co_return std::unexpected(Failure::geometryObservation(std::move(changed.error())));
  if (!*changed || clock_.continuousNow() < pending.observationNotBefore ||
      !snapshotConfirmsGeometry(snapshot, geometry, pending.acknowledgedAt)) {
    co_return false;
  }
  if (auto committed = commitGeometryObservation(pending, snapshot, geometry.frame); !committed) {
    co_return std::unexpected(std::move(committed.error()));
  }
  room_.pendingGeometryObservation.reset();
  cancelTask(tasks_.geometryObservationDeadline);
  cancelTask(tasks_.geometryObservationSettlement);
  if (pending.completesInitialGeometry()) co_return true;
  auto moved = co_await evaluateRemainingMove(geometry, snapshot, pending.restorationOriginalFrame);
  if (!moved) co_return std::unexpected(std::move(moved.error()));
  if (!moved->resolved || moved->frame == geometry.frame || !isRunning()) co_return moved->resolved;
  // The target moved on after this snapshot: the snapshot must neither check the reservation (it would
  // take the move for the user's) nor place the panel. The panel goes beside the moved frame now, as
  // after a deadline; the snapshot that shows the move places it from then on.
  auto beside = companionFrameBeside(moved->frame);
  if (!beside) co_return std::unexpected(std::move(beside.error()));
  auto shown = co_await presentVisible(CompanionPresentationMode::desktopAttachment, std::move(snapshot), *beside);
  if (!shown) co_return std::unexpected(std::move(shown.error()));
  co_return false;
}

CompanionPresentationCoordinator::Outcome<void> CompanionPresentationCoordinator::commitGeometryObservation(
    const CompanionPendingGeometryObservation& pending, const WindowSnapshot& snapshot,
    const AppKitGlobalRect& observedFrame) {
  if (auto verified = verifyAdjustedComponents(pending.adjustment, observedFrame, given_.frameTolerance); !verified) {
    return std::unexpected(Failure::geometryReservation(std::move(verified.error())));
  }
  if (auto committed = room_.initialGeometryLifecycle.commitObservation(
          pending.stage, pending.acknowledgement.operationID, pending.adjustment.kind);
      !committed) {
    return std::unexpected(Failure::initialGeometryLifecycle(std::move(committed.error())));
  }
  if (!framesMatch(observedFrame, pending.adjustment.requestedFrame, given_.frameTolerance)) {
    // Recorded for diagnostics; the target settled elsewhere and the commit goes on from there.
    setInitialGeometryReservationFailure(CompanionTargetWindowGeometryOperationFailure::postconditionMismatch{
        pending.adjustment.requestedFrame, observedFrame});
  }
  recordGeometryReservation(pending.restorationOriginalFrame, observedFrame, snapshot);
  return {};
}

// After an initial width shrink: the move that may still be needed from where the shrink left the target.
// Whenever the target ends up somewhere at once, the reservation is recorded from the frame before the
// first change to that final frame, so that closing gives back both the width and the position.
boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>>
CompanionPresentationCoordinator::evaluateRemainingMove(WindowGeometry geometry, WindowSnapshot snapshot,
                                                        AppKitGlobalRect restorationOriginalFrame) {
  auto display = placementDisplay();
  if (!display) co_return std::unexpected(std::move(display.error()));
  auto placement = given_.placementPolicy.placement(geometry, Stage::remainingMove, *display);
  if (!placement) co_return std::unexpected(Failure::placement(std::move(placement.error())));
  snapshots_.lastPlacementDisplayBoundary = placement->displayBoundary;
  if (placement->adjustment) {
    auto moved = co_await executeInitialGeometryOperation(*placement->adjustment, Stage::remainingMove, snapshot,
                                                          restorationOriginalFrame);
    if (moved && moved->resolved && isRunning())
      recordGeometryReservation(restorationOriginalFrame, moved->frame, snapshot);
    co_return moved;
  }
  if (auto completed = completeInitialGeometryWithoutOperation(Stage::remainingMove); !completed) {
    co_return std::unexpected(std::move(completed.error()));
  }
  recordGeometryReservation(restorationOriginalFrame, geometry.frame, snapshot);
  co_return Result{geometry.frame, true};
}

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<void>>
CompanionPresentationCoordinator::reconcileGeometryReservation(WindowSnapshot snapshot) {
  if (!room_.geometryReservation) co_return Outcome<void>{};
  auto reconciled = reconciledGeometryReservation(*room_.geometryReservation, snapshot, given_.frameTolerance);
  if (!reconciled) co_return std::unexpected(Failure::geometryReservation(std::move(reconciled.error())));
  room_.geometryReservation = std::move(*reconciled);
  co_return Outcome<void>{};
}

void CompanionPresentationCoordinator::recordGeometryReservation(const AppKitGlobalRect& original,
                                                                 const AppKitGlobalRect& applied,
                                                                 const WindowSnapshot& snapshot) {
  room_.geometryReservation = CompanionTargetGeometryReservation::fromAppliedChange(
      given_.activationContext, snapshot, original, applied, given_.frameTolerance);
}

}  // namespace wayfern
