#pragma once
// Why a group drag of the panel and its target failed. Never terminal: the coordinator records it as the
// last interaction failure and, once the drag had begun, ends the drag.
#include <variant>

#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"
#include "app/companion/surface/companion_surface_transition_error.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// surface, presentation: moving the panel to the drag frame; geometry: reading the target's frame when
// the drag began; targetOperation: moving the target; alreadyDragging: a drag began during another or
// while the last one's target move still ran; notDragging: a drag changed or ended without one;
// snapshotUnavailable: no snapshot to present the drag frame for.
#define COMPANION_GROUP_DRAG_FAILURE_CASES                           \
  ((surface, CompanionSurfaceTransitionError))                       \
  ((presentation, CompanionPresentationFailure))                     \
  ((geometry, CompanionTargetGeometryReservationFailure))            \
  ((targetOperation, CompanionTargetWindowGeometryOperationFailure)) \
  ((alreadyDragging))                                                \
  ((notDragging))                                                    \
  ((snapshotUnavailable))

class CompanionGroupDragFailure {
 public:
  using Payload =
      std::variant<std::monostate, CompanionSurfaceTransitionError, CompanionPresentationFailure,
                   CompanionTargetGeometryReservationFailure, CompanionTargetWindowGeometryOperationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionGroupDragFailure, COMPANION_GROUP_DRAG_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
