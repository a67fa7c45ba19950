#include "app/companion/model/target_work/companion_target_geometry_write.hpp"

#include <cmath>
#include <utility>

namespace wayfern {
namespace {

using Failure = CompanionTargetWindowGeometryOperationFailure;
using Intent = CompanionTargetWindowGeometryIntent;

// A difference that is not a number (a frame with NaN) never counts as within the tolerance.
bool within(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool samePosition(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return within(a.x, b.x, tolerance) && within(a.y, b.y, tolerance);
}

bool sameSize(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return within(a.width, b.width, tolerance) && within(a.height, b.height, tolerance);
}

bool sameFrame(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return samePosition(a, b, tolerance) && sameSize(a, b, tolerance);
}

}  // namespace

std::expected<AppKitGlobalRect, Failure> companionTargetFrameToWrite(const CompanionTargetWindowGeometryOperation& operation,
                                                                     const AppKitGlobalRect& currentFrame,
                                                                     double tolerance) {
  const GeometryRect& current = currentFrame.rawValue;
  const GeometryRect& expected = operation.expectedFrame.rawValue;
  const GeometryRect& requested = operation.requestedFrame.rawValue;
  switch (operation.intent) {
    case Intent::reserveWidth:
    case Intent::reservePosition:
    case Intent::moveWindowGroup:
      if (!sameFrame(current, expected, tolerance)) {
        return std::unexpected(Failure::frameChanged{operation.expectedFrame, currentFrame});
      }
      return operation.requestedFrame;
    case Intent::restoreWidth:
      if (!within(current.width, expected.width, tolerance)) {
        return std::unexpected(Failure::restoreWidthPreconditionMismatch{expected.width, current.width, currentFrame});
      }
      return AppKitGlobalRect{{current.x, current.y, requested.width, current.height}};
    case Intent::restorePosition:
      if (!samePosition(current, expected, tolerance)) {
        return std::unexpected(Failure::restorePositionPreconditionMismatch{
            AppKitGlobalPoint{{expected.x, expected.y}}, AppKitGlobalPoint{{current.x, current.y}}, currentFrame});
      }
      return AppKitGlobalRect{{requested.x, current.y, current.width, current.height}};
  }
  std::unreachable();
}

std::expected<CompanionTargetGeometryChange, Failure> companionTargetGeometryChange(
    const AppKitGlobalRect& currentFrame, const AppKitGlobalRect& frameToWrite, double tolerance) {
  const bool moves = !samePosition(currentFrame.rawValue, frameToWrite.rawValue, tolerance);
  const bool resizes = !sameSize(currentFrame.rawValue, frameToWrite.rawValue, tolerance);
  if (moves && resizes) return std::unexpected(Failure::compoundFrameMutationUnsupported{currentFrame, frameToWrite});
  if (moves) return CompanionTargetGeometryChange::position;
  if (resizes) return CompanionTargetGeometryChange::size;
  return CompanionTargetGeometryChange::none;
}

std::expected<void, Failure> checkCompanionTargetGeometryPostcondition(const AppKitGlobalRect& written,
                                                                       const AppKitGlobalRect& readBack,
                                                                       double tolerance) {
  if (!sameFrame(written.rawValue, readBack.rawValue, tolerance)) {
    return std::unexpected(Failure::postconditionMismatch{written, readBack});
  }
  return {};
}

}  // namespace wayfern
