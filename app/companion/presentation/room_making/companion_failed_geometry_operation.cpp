#include "app/companion/presentation/room_making/companion_failed_geometry_operation.hpp"

#include <variant>

#include "app/companion/presentation/room_making/companion_target_frame_rules.hpp"

namespace wayfern {

CompanionFailedGeometryOperationResolution resolveFailedGeometryOperation(
    const CompanionTargetWindowGeometryOperationFailure& failure, const CompanionTargetGeometryAdjustment& adjustment,
    double tolerance) {
  using Failure = CompanionTargetWindowGeometryOperationFailure;
  using Resolution = CompanionFailedGeometryOperationResolution;
  if (std::holds_alternative<Failure::attributeWrite>(failure.value)) {
    return Resolution::resolveUnchanged{adjustment.originalFrame};
  }
  if (const auto* mismatch = std::get_if<Failure::postconditionMismatch>(&failure.value)) {
    if (framesMatch(mismatch->actual, adjustment.originalFrame, tolerance)) {
      return Resolution::resolveUnchanged{mismatch->actual};
    }
    return Resolution::awaitObservation{mismatch->actual};
  }
  return Resolution::fail{};
}

}  // namespace wayfern
