#include <chrono>
#include <utility>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator_room_making_steps.hpp"
#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

namespace wayfern {

namespace {

using Result = CompanionInitialGeometryOperationResult;
using Stage = CompanionInitialGeometryStage;

}  // namespace

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>>
CompanionPresentationCoordinator::reserveInitialTargetGeometry(CompanionTargetGeometryAdjustment adjustment,
                                                               WindowGeometry geometry, WindowSnapshot snapshot) {
  auto applied = co_await RoomMakingSteps::executeInitialGeometryOperation(*this, adjustment, Stage::initial, snapshot,
                                                                           adjustment.originalFrame);
  if (!applied || !applied->resolved || !RoomMakingSteps::restoresOnClose(*this)) co_return applied;
  RoomMakingSteps::recordGeometryReservation(*this, adjustment.originalFrame, applied->frame, snapshot,
                                             std::chrono::system_clock::now());
  if (adjustment.kind == CompanionTargetGeometryAdjustmentKind::moveLeft || !isRunning()) co_return applied;
  geometry.frame = applied->frame;
  co_return co_await RoomMakingSteps::evaluateRemainingMove(*this, std::move(geometry), std::move(snapshot),
                                                            adjustment.originalFrame);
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
      !snapshotConfirmsReadBackChange(snapshot, geometry, pending.acknowledgement.appliedFrame, pending.acknowledgedAt,
                                      given_.frameTolerance)) {
    co_return false;
  }
  if (given_.snapshotPolicy.geometryFusion().isTargetPointerInteractionActive() &&
      !verifyAdjustedComponents(pending.adjustment, geometry.frame, given_.frameTolerance)) {
    co_return RoomMakingSteps::settleObservationTakenOverByUser(*this, pending, snapshot);
  }
  if (auto committed = RoomMakingSteps::commitGeometryObservation(*this, pending, snapshot, geometry.frame);
      !committed) {
    co_return std::unexpected(std::move(committed.error()));
  }
  room_.pendingGeometryObservation.reset();
  cancelTask(tasks_.geometryObservationDeadline);
  cancelTask(tasks_.geometryObservationSettlement);
  if (pending.completesInitialGeometry()) co_return true;
  auto moved =
      co_await RoomMakingSteps::evaluateRemainingMove(*this, geometry, snapshot, pending.restorationOriginalFrame);
  if (!moved) co_return std::unexpected(std::move(moved.error()));
  if (!moved->resolved || moved->frame == geometry.frame || !isRunning()) co_return moved->resolved;
  // The target moved on after this snapshot: the snapshot must neither check the reservation (it would
  // take the move for the user's) nor place the panel. The panel goes beside the moved frame now, as
  // after a deadline; the snapshot that shows the move places it from then on.
  auto beside = companionFrameBeside(moved->frame, geometry.visibleScreenFrame);
  if (!beside) co_return std::unexpected(std::move(beside.error()));
  auto shown = co_await presentVisible(CompanionPresentationMode::desktopAttachment, std::move(snapshot), *beside);
  if (!shown) co_return std::unexpected(std::move(shown.error()));
  co_return false;
}

// The user took hold of the target (a button held on it) before a snapshot confirmed our change: the
// change settles where the operator said it went, and no remaining move follows, since the user is placing
// the window. The reservation's upkeep then takes what the user changed since as theirs.
CompanionPresentationCoordinator::Outcome<bool>
CompanionPresentationCoordinator::RoomMakingSteps::settleObservationTakenOverByUser(
    Coordinator& self, const CompanionPendingGeometryObservation& pending, const WindowSnapshot& snapshot) {
  if (auto committed = commitGeometryObservation(self, pending, snapshot, pending.acknowledgement.appliedFrame);
      !committed) {
    return std::unexpected(std::move(committed.error()));
  }
  self.room_.pendingGeometryObservation.reset();
  self.cancelTask(self.tasks_.geometryObservationDeadline);
  self.cancelTask(self.tasks_.geometryObservationSettlement);
  if (!pending.completesInitialGeometry()) {
    if (auto completed = self.completeInitialGeometryWithoutOperation(Stage::remainingMove); !completed) {
      return std::unexpected(std::move(completed.error()));
    }
  }
  return true;
}

CompanionPresentationCoordinator::Outcome<void>
CompanionPresentationCoordinator::RoomMakingSteps::commitGeometryObservation(
    Coordinator& self, const CompanionPendingGeometryObservation& pending, const WindowSnapshot& snapshot,
    const AppKitGlobalRect& observedFrame) {
  if (auto verified = verifyAdjustedComponents(pending.adjustment, observedFrame, self.given_.frameTolerance);
      !verified) {
    return std::unexpected(Failure::geometryReservation(std::move(verified.error())));
  }
  if (auto committed = self.room_.initialGeometryLifecycle.commitObservation(
          pending.stage, pending.acknowledgement.operationID, pending.adjustment.kind);
      !committed) {
    return std::unexpected(Failure::initialGeometryLifecycle(std::move(committed.error())));
  }
  if (!framesMatch(observedFrame, pending.adjustment.requestedFrame, self.given_.frameTolerance)) {
    // Recorded for diagnostics; the target settled elsewhere and the commit goes on from there.
    RoomMakingSteps::setInitialGeometryReservationFailure(
        self, CompanionTargetWindowGeometryOperationFailure::postconditionMismatch{pending.adjustment.requestedFrame,
                                                                                   observedFrame});
  }
  RoomMakingSteps::recordGeometryReservation(self, pending.restorationOriginalFrame, observedFrame, snapshot,
                                             pending.acknowledgedAt);
  return {};
}

// After an initial width shrink: the move that may still be needed from where the shrink left the target.
// Whenever the target ends up somewhere at once, the reservation is recorded from the frame before the
// first change to that final frame, so that closing gives back both the width and the position.
boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>>
CompanionPresentationCoordinator::RoomMakingSteps::evaluateRemainingMove(Coordinator& self, WindowGeometry geometry,
                                                                         WindowSnapshot snapshot,
                                                                         AppKitGlobalRect restorationOriginalFrame) {
  auto display = self.placementDisplay();
  if (!display) co_return std::unexpected(std::move(display.error()));
  auto placement = self.given_.placementPolicy.placement(geometry, Stage::remainingMove, *display);
  if (!placement) co_return std::unexpected(Failure::placement(std::move(placement.error())));
  self.snapshots_.lastPlacementDisplayBoundary = placement->displayBoundary;
  if (placement->adjustment) {
    auto moved = co_await RoomMakingSteps::executeInitialGeometryOperation(
        self, *placement->adjustment, Stage::remainingMove, snapshot, restorationOriginalFrame);
    if (moved && moved->resolved && RoomMakingSteps::restoresOnClose(self))
      RoomMakingSteps::recordGeometryReservation(self, restorationOriginalFrame, moved->frame, snapshot,
                                                 std::chrono::system_clock::now());
    co_return moved;
  }
  if (auto completed = self.completeInitialGeometryWithoutOperation(Stage::remainingMove); !completed) {
    co_return std::unexpected(std::move(completed.error()));
  }
  RoomMakingSteps::recordGeometryReservation(self, restorationOriginalFrame, geometry.frame, snapshot,
                                             std::chrono::system_clock::now());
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

void CompanionPresentationCoordinator::RoomMakingSteps::recordGeometryReservation(
    Coordinator& self, const AppKitGlobalRect& original, const AppKitGlobalRect& applied,
    const WindowSnapshot& snapshot, std::chrono::system_clock::time_point acknowledgedAt) {
  self.room_.geometryReservation = CompanionTargetGeometryReservation::fromAppliedChange(
      self.given_.activationContext, snapshot, original, applied, self.given_.frameTolerance, acknowledgedAt);
  self.room_.geometryReservationRevision = snapshot.revision;
}

}  // namespace wayfern
