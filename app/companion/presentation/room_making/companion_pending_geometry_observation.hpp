#pragma once
// An initial change of the target window that the operator reported in another frame than requested:
// taken as a provisional acknowledgement until a later snapshot of the window confirms it, or until the
// deadline commits it as acknowledged. At most one exists; no initial operation starts while it does.
#include <chrono>

#include "app/companion/desktop/companion_initial_geometry_stage.hpp"
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

struct CompanionPendingGeometryObservation {
  CompanionInitialGeometryStage stage = CompanionInitialGeometryStage::initial;
  CompanionTargetGeometryAdjustment adjustment;
  // The target's frame before the first initial change: the reservation's original frame.
  AppKitGlobalRect restorationOriginalFrame;
  CompanionTargetWindowGeometryAcknowledgement acknowledgement;
  // Wall clock, as the evidence of a confirming snapshot is stamped.
  std::chrono::system_clock::time_point acknowledgedAt;
  // No snapshot counts as confirmation before this instant.
  foundation::ContinuousClock::time_point observationNotBefore;

  // Once committed, nothing remains to be moved: a move, or the remaining move itself.
  bool completesInitialGeometry() const {
    return stage == CompanionInitialGeometryStage::remainingMove ||
           adjustment.kind == CompanionTargetGeometryAdjustmentKind::moveLeft;
  }

  friend bool operator==(const CompanionPendingGeometryObservation&,
                         const CompanionPendingGeometryObservation&) = default;
};

// How long after the acknowledgement a snapshot may confirm it, when the settlement timer looks at the
// latest snapshot again, and when the deadline commits the acknowledged frame.
inline constexpr std::chrono::milliseconds companionGeometryObservationNotBeforeDelay{100};
inline constexpr std::chrono::milliseconds companionGeometryObservationSettlementDelay{100};
inline constexpr std::chrono::milliseconds companionGeometryObservationDeadline{750};

// What one initial-geometry operation gave: resolved, the frame is where the target now is; not
// resolved, a pending observation was recorded and the frame is the provisional one.
struct CompanionInitialGeometryOperationResult {
  AppKitGlobalRect frame;
  bool resolved = false;
  friend bool operator==(const CompanionInitialGeometryOperationResult&,
                         const CompanionInitialGeometryOperationResult&) = default;
};

}  // namespace wayfern
