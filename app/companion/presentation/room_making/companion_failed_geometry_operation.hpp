#pragma once
// What a failed initial-geometry operation means for room-making. A refused write and a reported frame
// equal to the original both mean the window did not change; a reported frame elsewhere is a change to
// be confirmed by observation; anything else ends the room-making.
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionFailedGeometryOperationResolution {
  // Go on as if the operation applied, with the target left at `frame`.
  OBSERVATION_CASE(resolveUnchanged, AppKitGlobalRect frame;);
  // The window went to `reportedFrame`: await a snapshot that shows it.
  OBSERVATION_CASE(awaitObservation, AppKitGlobalRect reportedFrame;);
  // Reported as the coordinator's target-operation failure.
  OBSERVATION_CASE(fail, );
  OBSERVATION_CASES(CompanionFailedGeometryOperationResolution, resolveUnchanged, awaitObservation, fail);
};

CompanionFailedGeometryOperationResolution resolveFailedGeometryOperation(
    const CompanionTargetWindowGeometryOperationFailure& failure, const CompanionTargetGeometryAdjustment& adjustment,
    double tolerance);

}  // namespace wayfern
