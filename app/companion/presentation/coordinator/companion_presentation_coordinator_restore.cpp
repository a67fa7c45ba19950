#include <utility>

#include "app/companion/presentation/bounded_calls/companion_bounded_collaborators.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_room_making_steps.hpp"
#include "app/companion/presentation/room_making/companion_close_geometry_restore.hpp"
#include "app/companion/presentation/room_making/companion_room_making_operations.hpp"

namespace wayfern {

namespace {

using Component = CompanionTargetGeometryRestorationComponent;
using ComponentResult = CompanionGeometryComponentRestoreResult;
using CloseOutcome = CompanionCloseGeometryOutcome;

}  // namespace

// Runs while stopping, before the gate is revoked: the operations still pass it.
boost::asio::awaitable<CompanionCloseGeometryOutcome> CompanionPresentationCoordinator::restoreTargetGeometryOnClose() {
  RoomMakingSteps::reservePendingChangeForClose(*this);
  if (!room_.geometryReservation) co_return CloseOutcome::noReservation{};
  auto plan = planCloseGeometryRestore(*room_.geometryReservation, snapshots_.latestSnapshot,
                                       room_.geometryReservationRevision, given_.frameTolerance);
  if (!plan) co_return CloseOutcome::notRestored{Failure::geometryReservation(std::move(plan.error()))};
  room_.geometryReservation = plan->reservation;
  if (!plan->positionDue && !plan->widthDue) co_return CloseOutcome::skippedBecauseUserChangedGeometry{};
  const WindowSnapshot latest = *snapshots_.latestSnapshot;
  CompanionTargetGeometryReservation working = std::move(plan->reservation);
  bool userChanged = false;
  for (const auto& [component, due] :
       {std::pair{Component::position, plan->positionDue}, {Component::width, plan->widthDue}}) {
    if (!due) continue;
    ComponentResult result = co_await RoomMakingSteps::restoreTargetComponent(*this, working, component, latest);
    if (auto* failed = std::get_if<ComponentResult::failed>(&result.value)) {
      co_return CloseOutcome::notRestored{std::move(failed->failure)};
    }
    if (auto* skipped = std::get_if<ComponentResult::skipped>(&result.value)) {
      working = std::move(skipped->reservation);
      userChanged = true;
    }
  }
  room_.geometryReservation = std::move(working);
  if (userChanged) co_return CloseOutcome::skippedBecauseUserChangedGeometry{};
  co_return CloseOutcome::restored{};
}

void CompanionPresentationCoordinator::RoomMakingSteps::reservePendingChangeForClose(Coordinator& self) {
  if (!self.room_.pendingGeometryObservation) return;
  const CompanionPendingGeometryObservation pending =
      *std::exchange(self.room_.pendingGeometryObservation, std::nullopt);
  self.cancelTask(self.tasks_.geometryObservationDeadline);
  self.cancelTask(self.tasks_.geometryObservationSettlement);
  const WindowSnapshot latest =
      self.snapshots_.latestSnapshot ? *self.snapshots_.latestSnapshot : self.given_.sources.controller->snapshot();
  recordGeometryReservation(self, pending.restorationOriginalFrame, pending.acknowledgement.appliedFrame, latest,
                            pending.acknowledgedAt);
}

boost::asio::awaitable<CompanionGeometryComponentRestoreResult>
CompanionPresentationCoordinator::RoomMakingSteps::restoreTargetComponent(
    Coordinator& self, CompanionTargetGeometryReservation reservation,
    CompanionTargetGeometryRestorationComponent component, WindowSnapshot latest) {
  using OperationFailure = CompanionTargetWindowGeometryOperationFailure;
  auto operation =
      makeRestoreOperation(reservation, component, latest, self.gateSurfaceID(), self.given_.activationContext);
  auto applied =
      co_await performGeometryOperationWithinDeadline(self.clock_, self.given_.target.zurirevi, std::move(operation));
  if (applied) co_return ComponentResult::restored{};
  // A precondition mismatch of the component's own operation is the operator's fresh read of the target.
  std::optional<std::expected<CompanionTargetGeometryReservation, CompanionTargetGeometryReservationFailure>> read;
  const OperationFailure& failure = applied.error();
  if (const auto* position = std::get_if<OperationFailure::restorePositionPreconditionMismatch>(&failure.value);
      position && component == Component::position) {
    read = resolveFreshRead(reservation, *position, latest.revision, self.given_.frameTolerance);
  } else if (const auto* width = std::get_if<OperationFailure::restoreWidthPreconditionMismatch>(&failure.value);
             width && component == Component::width) {
    read = resolveFreshRead(reservation, *width, latest.revision, self.given_.frameTolerance);
  }
  if (!read) co_return ComponentResult::failed{Failure::targetOperation(failure)};
  if (!*read) co_return ComponentResult::failed{Failure::geometryReservation(std::move(read->error()))};
  co_return ComponentResult::skipped{std::move(**read)};
}

}  // namespace wayfern
