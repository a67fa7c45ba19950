#pragma once
// The frame rules of room-making: the target's frame in a snapshot, whether two frames match, whether an
// observed change touched only the adjusted component, and whether a snapshot confirms a geometry or a
// change read back elsewhere than asked.
#include <chrono>
#include <expected>

#include "app/companion/desktop/companion_placement_policy.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// The frame of a known geometry fact; a conflicted one fails with every candidate's frame in order, an
// unavailable one with its reason and evidence.
std::expected<AppKitGlobalRect, CompanionTargetGeometryReservationFailure> knownTargetFrame(
    const WindowSnapshot& snapshot);

// Minimum x, minimum y, width and height each within the tolerance.
bool framesMatch(const AppKitGlobalRect& first, const AppKitGlobalRect& second, double tolerance);

// Against the adjustment's original frame: a shrink may change only the width, a move only the minimum x.
std::expected<void, CompanionTargetGeometryReservationFailure> verifyAdjustedComponents(
    const CompanionTargetGeometryAdjustment& adjustment, const AppKitGlobalRect& observed, double tolerance);

// A candidate of the snapshot's geometry equals `expected` exactly (frames, display, top-right display)
// and has evidence observed strictly after `after`; of a conflicted fact, any candidate.
bool snapshotConfirmsGeometry(const WindowSnapshot& snapshot, const WindowGeometry& expected,
                              std::chrono::system_clock::time_point after);

// Whether the snapshot shows the outcome of a change the operator read back elsewhere than asked
// (`acknowledgedFrame`, at `acknowledgedAt`): `expected` confirmed as above, or `expected` holding the
// read-back frame within the tolerance, with evidence of any age. The operator reads its frame from the
// same window-server events the observation reduces, so the snapshot showing that frame usually came
// while the operator was still waiting for the change to settle; asking for newer evidence would leave
// the change unconfirmed until its deadline, the panel off the display meanwhile. The caller has checked
// that the snapshot's geometry changed since the operation's baseline.
bool snapshotConfirmsReadBackChange(const WindowSnapshot& snapshot, const WindowGeometry& expected,
                                    const AppKitGlobalRect& acknowledgedFrame,
                                    std::chrono::system_clock::time_point acknowledgedAt, double tolerance);

}  // namespace wayfern
