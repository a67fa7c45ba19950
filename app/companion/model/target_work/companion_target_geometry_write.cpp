#include "app/companion/model/target_work/companion_target_geometry_write.hpp"

#include <cmath>
#include <utility>

namespace wayfern {
namespace {

// A difference that is not a number (a frame with NaN) never counts as within the tolerance.
bool withinFrameTolerance(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool sameTargetPosition(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return withinFrameTolerance(a.x, b.x, tolerance) && withinFrameTolerance(a.y, b.y, tolerance);
}

bool sameTargetSize(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return withinFrameTolerance(a.width, b.width, tolerance) && withinFrameTolerance(a.height, b.height, tolerance);
}

bool sameTargetFrame(const GeometryRect& a, const GeometryRect& b, double tolerance) {
  return sameTargetPosition(a, b, tolerance) && sameTargetSize(a, b, tolerance);
}

}  // namespace

std::expected<AppKitGlobalRect, CompanionTargetWindowGeometryOperationFailure> companionTargetFrameToWrite(
    const CompanionTargetWindowGeometryOperation& operation, const AppKitGlobalRect& currentFrame, double tolerance) {
  using Failure = CompanionTargetWindowGeometryOperationFailure;
  using Intent = CompanionTargetWindowGeometryIntent;
  const GeometryRect& current = currentFrame.rawValue;
  const GeometryRect& expected = operation.expectedFrame.rawValue;
  const GeometryRect& requested = operation.requestedFrame.rawValue;
  switch (operation.intent) {
    case Intent::reserveWidth:
    case Intent::reservePosition:
    case Intent::moveWindowGroup:
      if (!sameTargetFrame(current, expected, tolerance)) {
        return std::unexpected(Failure::frameChanged{operation.expectedFrame, currentFrame});
      }
      return operation.requestedFrame;
    case Intent::restoreWidth:
      if (!withinFrameTolerance(current.width, expected.width, tolerance)) {
        return std::unexpected(Failure::restoreWidthPreconditionMismatch{expected.width, current.width, currentFrame});
      }
      return AppKitGlobalRect{{current.x, current.y, requested.width, current.height}};
    case Intent::restorePosition:
      if (!sameTargetPosition(current, expected, tolerance)) {
        return std::unexpected(Failure::restorePositionPreconditionMismatch{
            AppKitGlobalPoint{{expected.x, expected.y}}, AppKitGlobalPoint{{current.x, current.y}}, currentFrame});
      }
      return AppKitGlobalRect{{requested.x, current.y, current.width, current.height}};
  }
  std::unreachable();
}

std::expected<CompanionTargetGeometryChange, CompanionTargetWindowGeometryOperationFailure>
companionTargetGeometryChange(const AppKitGlobalRect& currentFrame, const AppKitGlobalRect& frameToWrite,
                              double tolerance) {
  using Failure = CompanionTargetWindowGeometryOperationFailure;
  const bool moves = !sameTargetPosition(currentFrame.rawValue, frameToWrite.rawValue, tolerance);
  const bool resizes = !sameTargetSize(currentFrame.rawValue, frameToWrite.rawValue, tolerance);
  if (moves && resizes) return std::unexpected(Failure::compoundFrameMutationUnsupported{currentFrame, frameToWrite});
  if (moves) return CompanionTargetGeometryChange::position;
  if (resizes) return CompanionTargetGeometryChange::size;
  return CompanionTargetGeometryChange::none;
}

std::expected<void, CompanionTargetWindowGeometryOperationFailure> checkCompanionTargetGeometryPostcondition(
    const AppKitGlobalRect& written, const AppKitGlobalRect& readBack, double tolerance) {
  using Failure = CompanionTargetWindowGeometryOperationFailure;
  if (!sameTargetFrame(written.rawValue, readBack.rawValue, tolerance)) {
    return std::unexpected(Failure::postconditionMismatch{written, readBack});
  }
  return {};
}

}  // namespace wayfern
