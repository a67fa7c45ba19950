#pragma once
// What a geometry operation may write to the target window, decided from the frame the operator read: the
// intent's precondition, the frame to write, the one component that changes, and the read-back check.
// Frames compare component by component: equal means no component differs by more than the frame
// tolerance (1 point as the hosts are composed).
#include <expected>

#include "app/companion/model/target_work/companion_target_window_geometry_operation.hpp"
#include "app/companion/model/target_work/companion_target_window_geometry_operation_failure.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The frame to write, once the intent's precondition holds on `currentFrame`:
//   reserveWidth, reservePosition, moveWindowGroup: the whole frame must equal expectedFrame (else
//     frameChanged); the requested frame is written.
//   restoreWidth: the width must equal expectedFrame's; the current origin and height with the requested width.
//   restorePosition: the origin must equal expectedFrame's; the requested horizontal position, the rest current.
// A window of this application is further constrained to its screen by the operator, for moveWindowGroup.
std::expected<AppKitGlobalRect, CompanionTargetWindowGeometryOperationFailure> companionTargetFrameToWrite(
    const CompanionTargetWindowGeometryOperation& operation, const AppKitGlobalRect& currentFrame, double tolerance);

// Which one component the write changes: an operation moves or resizes, never both at once.
FOUNDATION_NAMED_ENUM(CompanionTargetGeometryChange, none, position, size);

std::expected<CompanionTargetGeometryChange, CompanionTargetWindowGeometryOperationFailure>
companionTargetGeometryChange(const AppKitGlobalRect& currentFrame, const AppKitGlobalRect& frameToWrite,
                              double tolerance);

// The frame read back after the write must be the one written.
std::expected<void, CompanionTargetWindowGeometryOperationFailure> checkCompanionTargetGeometryPostcondition(
    const AppKitGlobalRect& written, const AppKitGlobalRect& readBack, double tolerance);

}  // namespace wayfern
