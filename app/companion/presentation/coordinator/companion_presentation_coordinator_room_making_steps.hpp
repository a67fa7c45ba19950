#pragma once
// The coordinator's room-making steps that only room-making takes: the initial operations and their
// acknowledgement, the remaining move, the commit of an observed change, the pending observation's timers
// and the restore of one component. A member class, so they reach the coordinator's state as its own
// functions do, each given the coordinator it works for.
#include <boost/asio/awaitable.hpp>

#include "app/companion/presentation/coordinator/companion_geometry_component_restore_result.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"

namespace wayfern {

struct CompanionPresentationCoordinator::RoomMakingSteps {
  using Coordinator = CompanionPresentationCoordinator;
  using Result = CompanionInitialGeometryOperationResult;

  static boost::asio::awaitable<Outcome<Result>> executeInitialGeometryOperation(
      Coordinator& self, CompanionTargetGeometryAdjustment adjustment, CompanionInitialGeometryStage stage,
      WindowSnapshot snapshot, AppKitGlobalRect restorationOriginalFrame);
  static Outcome<Result> resolveFailedInitialGeometryOperation(
      Coordinator& self, const CompanionTargetWindowGeometryOperationFailure& failure,
      const CompanionTargetWindowOperationID& operationID, CompanionInitialGeometryStage stage,
      const CompanionTargetGeometryAdjustment& adjustment, const WindowSnapshot& snapshot,
      const AppKitGlobalRect& restorationOriginalFrame);
  static boost::asio::awaitable<Outcome<Result>> evaluateRemainingMove(Coordinator& self, WindowGeometry geometry,
                                                                       WindowSnapshot snapshot,
                                                                       AppKitGlobalRect restorationOriginalFrame);
  static Outcome<bool> settleObservationTakenOverByUser(Coordinator& self,
                                                        const CompanionPendingGeometryObservation& pending,
                                                        const WindowSnapshot& snapshot);
  static Outcome<void> commitGeometryObservation(Coordinator& self, const CompanionPendingGeometryObservation& pending,
                                                 const WindowSnapshot& snapshot, const AppKitGlobalRect& observedFrame);
  // While running or stopping: the restore of a stop gives back what an operation that ended meanwhile did.
  static bool restoresOnClose(const Coordinator& self) {
    return self.isRunning() || self.published_.lifecycle == Lifecycle::stopping;
  }
  // Replaces the reservation whole: none when the change is within the frame tolerance.
  static void recordGeometryReservation(Coordinator& self, const AppKitGlobalRect& original,
                                        const AppKitGlobalRect& applied, const WindowSnapshot& snapshot,
                                        std::chrono::system_clock::time_point acknowledgedAt);
  static void setInitialGeometryReservationFailure(Coordinator& self,
                                                   CompanionTargetWindowGeometryOperationFailure failure);

  // The pending observation's deadline and settlement timers, each acting only for its own operation.
  static boost::asio::awaitable<void> runGeometryObservationTimer(WeakCoordinator weak, foundation::Clock& clock,
                                                                  CompanionTargetWindowOperationID operationID,
                                                                  Task kind);
  static void handleGeometryObservationWaitFailure(Coordinator& self,
                                                   const CompanionTargetWindowOperationID& operationID, Task kind,
                                                   CompanionTargetGeometryReservationFailure failure);
  static boost::asio::awaitable<void> handleGeometryObservationSettlement(Coordinator& self,
                                                                          CompanionTargetWindowOperationID operationID);
  static boost::asio::awaitable<void> handleGeometryObservationDeadline(Coordinator& self,
                                                                        CompanionTargetWindowOperationID operationID);

  // On close: a change reported elsewhere than asked that no snapshot has confirmed yet becomes the
  // reservation at once, from the frame the operator read back, as the observation's deadline would make it.
  static void reservePendingChangeForClose(Coordinator& self);
  static boost::asio::awaitable<CompanionGeometryComponentRestoreResult> restoreTargetComponent(
      Coordinator& self, CompanionTargetGeometryReservation reservation,
      CompanionTargetGeometryRestorationComponent component, WindowSnapshot latest);
};

}  // namespace wayfern
