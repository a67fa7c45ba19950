#include <exception>
#include <utility>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_room_making_steps.hpp"
#include "app/companion/presentation/room_making/companion_failed_geometry_operation.hpp"
#include "app/companion/presentation/room_making/companion_room_making_operations.hpp"
#include "foundation/concurrency/task_error.hpp"

namespace wayfern {

namespace {

using Result = CompanionInitialGeometryOperationResult;
using ReservationFailure = CompanionTargetGeometryReservationFailure;

std::optional<foundation::OwnedTask<void>>& geometryObservationTaskSlot(CompanionCoordinatorTasks& tasks,
                                                                        CompanionCoordinatorTask kind) {
  return kind == CompanionCoordinatorTask::geometryObservationDeadline ? tasks.geometryObservationDeadline
                                                                       : tasks.geometryObservationSettlement;
}

// Resolves its outcome when the operation's coroutine ends, however it ends: a stop waiting for it goes on
// on the executor's next turn, after what the operation's callers record.
class InitialGeometryOperationEnd {
 public:
  explicit InitialGeometryOperationEnd(std::shared_ptr<foundation::SharedOutcome<bool>> ended)
      : ended_(std::move(ended)) {}
  InitialGeometryOperationEnd(const InitialGeometryOperationEnd&) = delete;
  InitialGeometryOperationEnd& operator=(const InitialGeometryOperationEnd&) = delete;
  ~InitialGeometryOperationEnd() { ended_->resolve(true); }

 private:
  std::shared_ptr<foundation::SharedOutcome<bool>> ended_;
};

// A timer acts only for the observation it was started for.
bool awaitsObservationOf(const CompanionCoordinatorRoomMaking& room,
                         const CompanionTargetWindowOperationID& operationID) {
  return room.pendingGeometryObservation && room.pendingGeometryObservation->acknowledgement.operationID == operationID;
}

}  // namespace

boost::asio::awaitable<CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>>
CompanionPresentationCoordinator::RoomMakingSteps::executeInitialGeometryOperation(
    Coordinator& self, CompanionTargetGeometryAdjustment adjustment, CompanionInitialGeometryStage stage,
    WindowSnapshot snapshot, AppKitGlobalRect restorationOriginalFrame) {
  if (self.room_.pendingGeometryObservation) {
    co_return std::unexpected(Failure::geometryReservation(ReservationFailure::initialReservationOperationPending{}));
  }
  auto operation =
      makeInitialGeometryOperation(adjustment, snapshot, self.gateSurfaceID(), self.given_.activationContext);
  if (auto begun = self.room_.initialGeometryLifecycle.beginOperation(stage, operation.id); !begun) {
    co_return std::unexpected(Failure::initialGeometryLifecycle(std::move(begun.error())));
  }
  self.room_.initialGeometryOperationEnded = std::make_shared<foundation::SharedOutcome<bool>>();
  const InitialGeometryOperationEnd ending(self.room_.initialGeometryOperationEnded);
  auto acknowledged =
      co_await performGeometryOperationWithinDeadline(self.clock_, self.given_.target.zurirevi, operation);
  if (!acknowledged) {
    co_return RoomMakingSteps::resolveFailedInitialGeometryOperation(self, acknowledged.error(), operation.id, stage,
                                                                     adjustment, snapshot, restorationOriginalFrame);
  }
  if (auto valid = acknowledged->validate(operation); !valid) {
    co_return std::unexpected(Failure::targetOperation(
        CompanionTargetWindowGeometryOperationFailure::acknowledgement{std::move(valid.error())}));
  }
  if (auto resolved = self.room_.initialGeometryLifecycle.resolveOperation(stage, operation.id, adjustment.kind);
      !resolved) {
    co_return std::unexpected(Failure::initialGeometryLifecycle(std::move(resolved.error())));
  }
  co_return Result{acknowledged->appliedFrame, true};
}

CompanionPresentationCoordinator::Outcome<CompanionInitialGeometryOperationResult>
CompanionPresentationCoordinator::RoomMakingSteps::resolveFailedInitialGeometryOperation(
    Coordinator& self, const CompanionTargetWindowGeometryOperationFailure& failure,
    const CompanionTargetWindowOperationID& operationID, CompanionInitialGeometryStage stage,
    const CompanionTargetGeometryAdjustment& adjustment, const WindowSnapshot& snapshot,
    const AppKitGlobalRect& restorationOriginalFrame) {
  using Resolution = CompanionFailedGeometryOperationResolution;
  RoomMakingSteps::setInitialGeometryReservationFailure(self, failure);
  const Resolution resolution = resolveFailedGeometryOperation(failure, adjustment, self.given_.frameTolerance);
  if (const auto* unchanged = std::get_if<Resolution::resolveUnchanged>(&resolution.value)) {
    if (auto resolved = self.room_.initialGeometryLifecycle.resolveOperation(stage, operationID, adjustment.kind);
        !resolved) {
      return std::unexpected(Failure::initialGeometryLifecycle(std::move(resolved.error())));
    }
    return Result{unchanged->frame, true};
  }
  const auto* awaited = std::get_if<Resolution::awaitObservation>(&resolution.value);
  if (awaited == nullptr) return std::unexpected(Failure::targetOperation(failure));
  // The frame the operator read back stands as a provisional acknowledgement until a snapshot shows it.
  const CompanionTargetWindowGeometryAcknowledgement provisional{operationID, snapshot.observationID, snapshot.identity,
                                                                 snapshot.geometryRevision, awaited->reportedFrame};
  if (self.room_.pendingGeometryObservation) {
    return std::unexpected(Failure::geometryReservation(ReservationFailure::initialReservationOperationPending{}));
  }
  if (auto begun = self.room_.initialGeometryLifecycle.beginObservation(stage, operationID); !begun) {
    return std::unexpected(Failure::initialGeometryLifecycle(std::move(begun.error())));
  }
  self.room_.pendingGeometryObservation =
      CompanionPendingGeometryObservation{stage,
                                          adjustment,
                                          restorationOriginalFrame,
                                          provisional,
                                          std::chrono::system_clock::now(),
                                          self.clock_.continuousNow() + companionGeometryObservationNotBeforeDelay};
  for (const Task kind : {Task::geometryObservationDeadline, Task::geometryObservationSettlement}) {
    if (!self.isRunning()) break;
    auto& slot = geometryObservationTaskSlot(self.tasks_, kind);
    self.cancelTask(slot);
    slot =
        self.spawn(RoomMakingSteps::runGeometryObservationTimer(self.weak_from_this(), self.clock_, operationID, kind));
    // A timer whose sleep failed at once has failed the coordinator already: it is kept until it ends.
    if (!self.isRunning()) self.releaseRunningTask(slot);
  }
  return Result{awaited->reportedFrame, false};
}

CompanionPresentationCoordinator::Outcome<void>
CompanionPresentationCoordinator::completeInitialGeometryWithoutOperation(CompanionInitialGeometryStage stage) {
  if (auto completed = room_.initialGeometryLifecycle.completeWithoutOperation(stage); !completed) {
    return std::unexpected(Failure::initialGeometryLifecycle(std::move(completed.error())));
  }
  return {};
}

void CompanionPresentationCoordinator::RoomMakingSteps::setInitialGeometryReservationFailure(
    Coordinator& self, CompanionTargetWindowGeometryOperationFailure failure) {
  self.published_.initialGeometryReservationFailure = std::move(failure);
  self.observers_.notify(Field::initialGeometryReservationFailure);
}

// Both timers: the deadline ends the wait after 750 ms, the settlement looks at the latest snapshot again
// after 100 ms. A cancelled sleep ends quietly; any other failure of it fails the coordinator.
boost::asio::awaitable<void> CompanionPresentationCoordinator::RoomMakingSteps::runGeometryObservationTimer(
    WeakCoordinator weak, foundation::Clock& clock, CompanionTargetWindowOperationID operationID, Task kind) {
  const bool deadline = kind == Task::geometryObservationDeadline;
  const auto length = deadline ? companionGeometryObservationDeadline : companionGeometryObservationSettlementDelay;
  std::exception_ptr sleepFailure;
  try {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + length);
  } catch (...) {
    sleepFailure = std::current_exception();
  }
  if (foundation::isCancellation(sleepFailure)) co_return;
  auto self = weak.lock();
  if (!self) co_return;
  if (sleepFailure) {
    RoomMakingSteps::handleGeometryObservationWaitFailure(
        *self, operationID, kind,
        deadline
            ? ReservationFailure{ReservationFailure::initialReservationObservationDeadlineWaitFailed{operationID}}
            : ReservationFailure{ReservationFailure::initialReservationObservationSettlementWaitFailed{operationID}});
  } else if (deadline) {
    co_await RoomMakingSteps::handleGeometryObservationDeadline(*self, operationID);
  } else {
    co_await RoomMakingSteps::handleGeometryObservationSettlement(*self, operationID);
  }
}

void CompanionPresentationCoordinator::RoomMakingSteps::handleGeometryObservationWaitFailure(
    Coordinator& self, const CompanionTargetWindowOperationID& operationID, Task kind,
    CompanionTargetGeometryReservationFailure failure) {
  if (!self.isRunning() || !awaitsObservationOf(self.room_, operationID)) return;
  self.releaseRunningTask(geometryObservationTaskSlot(self.tasks_, kind));
  self.fail(Failure::geometryReservation(std::move(failure)));
}

boost::asio::awaitable<void> CompanionPresentationCoordinator::RoomMakingSteps::handleGeometryObservationSettlement(
    Coordinator& self, CompanionTargetWindowOperationID operationID) {
  if (!self.isRunning() || !awaitsObservationOf(self.room_, operationID)) co_return;
  self.releaseRunningTask(self.tasks_.geometryObservationSettlement);
  if (!self.snapshots_.latestSnapshot) co_return;
  co_await self.submitSnapshot(*self.snapshots_.latestSnapshot);
}

// The wait ends with the frame the operator acknowledged; after a width shrink the remaining move is
// carried out from there and the panel presented beside where the target ended up.
boost::asio::awaitable<void> CompanionPresentationCoordinator::RoomMakingSteps::handleGeometryObservationDeadline(
    Coordinator& self, CompanionTargetWindowOperationID operationID) {
  if (!self.isRunning() || !awaitsObservationOf(self.room_, operationID)) co_return;
  self.releaseRunningTask(self.tasks_.geometryObservationDeadline);
  const CompanionPendingGeometryObservation pending = *self.room_.pendingGeometryObservation;
  const AppKitGlobalRect acknowledged = pending.acknowledgement.appliedFrame;
  const WindowSnapshot committedWith =
      self.snapshots_.latestSnapshot ? *self.snapshots_.latestSnapshot : self.given_.sources.controller->snapshot();
  if (auto committed = RoomMakingSteps::commitGeometryObservation(self, pending, committedWith, acknowledged);
      !committed) {
    self.fail(std::move(committed.error()));
    co_return;
  }
  self.room_.pendingGeometryObservation.reset();
  self.cancelTask(self.tasks_.geometryObservationSettlement);
  if (pending.completesInitialGeometry() || !self.snapshots_.latestSnapshot) co_return;
  const WindowSnapshot latest = *self.snapshots_.latestSnapshot;
  const auto* known = std::get_if<WindowFact<WindowGeometry>::known>(&latest.geometry.value);
  if (known == nullptr) co_return;
  WindowGeometry geometry = known->candidate.value;
  geometry.frame = acknowledged;
  // A failure after a wait counts only while running: a stop or another failure came first.
  const auto record = [&self](Failure failure) {
    if (self.isRunning()) self.fail(std::move(failure));
  };
  auto moved = co_await RoomMakingSteps::evaluateRemainingMove(self, std::move(geometry), latest,
                                                               pending.restorationOriginalFrame);
  if (!moved) co_return record(std::move(moved.error()));
  if (!self.isRunning()) co_return;
  auto beside = self.companionFrameBeside(moved->frame, known->candidate.value.visibleScreenFrame);
  if (!beside) co_return record(std::move(beside.error()));
  auto shown = co_await self.presentVisible(CompanionPresentationMode::desktopAttachment, latest, *beside);
  if (!shown) record(std::move(shown.error()));
}

}  // namespace wayfern
