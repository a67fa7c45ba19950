#pragma once
// The target-window operations of room-making: each stamped with the gate's surface, the activation's
// target context and the token of the snapshot its frames were computed from, under a fresh ID.
#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/model/identity/companion_activation_context.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"
#include "app/shared_values/surface_command.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// From the adjustment's original frame to its requested one: reserveWidth for a shrink, reservePosition
// for a move.
CompanionTargetWindowGeometryOperation makeInitialGeometryOperation(const CompanionTargetGeometryAdjustment& adjustment,
                                                                    const WindowSnapshot& snapshot, SurfaceID surfaceID,
                                                                    const CompanionActivationContext& context);

// From the reservation's expected applied frame back to its original frame, for one component.
CompanionTargetWindowGeometryOperation makeRestoreOperation(const CompanionTargetGeometryReservation& reservation,
                                                            CompanionTargetGeometryRestorationComponent component,
                                                            const WindowSnapshot& snapshot, SurfaceID surfaceID,
                                                            const CompanionActivationContext& context);

}  // namespace wayfern
