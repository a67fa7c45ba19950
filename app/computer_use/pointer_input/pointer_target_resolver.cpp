#include "app/computer_use/pointer_input/pointer_target_resolver.hpp"

#include <limits>

namespace wayfern {

namespace {

using RouteReason = ComputerPointerRoutingFailure::Case;

}  // namespace

ComputerPointerRoutingFailure MacOSComputerPointerTargetResolver::routingFailureOf(
    MacOSComputerExactWindowRecordFailure failure) {
  switch (failure) {
    case MacOSComputerExactWindowRecordFailure::queryUnavailable:
    case MacOSComputerExactWindowRecordFailure::windowUnavailable:
      return ComputerPointerRoutingFailure(RouteReason::windowUnavailable);
    case MacOSComputerExactWindowRecordFailure::recordInvalid:
    case MacOSComputerExactWindowRecordFailure::windowBoundsInvalid:
      return ComputerPointerRoutingFailure(RouteReason::windowBoundsInvalid);
    case MacOSComputerExactWindowRecordFailure::windowOwnerInvalid:
      return ComputerPointerRoutingFailure(RouteReason::windowOwnerInvalid);
  }
  return ComputerPointerRoutingFailure(RouteReason::windowUnavailable);
}

std::optional<std::uint32_t> MacOSComputerPointerTargetResolver::windowAt(platform::DesktopPoint screenPoint) const {
  const auto list = windows_.copyOnScreenWindowList();
  if (!list) return std::nullopt;
  // Front to back: the first window whose bounds hold the point is the one a click lands on.
  for (const auto& record : *list) {
    const auto* bounds = record.find(platform::window_record_key::bounds);
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto rect = bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
    if (!rect || number == nullptr || !frameContains(*rect, screenPoint)) continue;
    const auto value = number->integerValue();
    if (!value || *value <= 0 || *value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  }
  return std::nullopt;
}

std::expected<MacOSComputerPointerRoute, ComputerPointerRoutingFailure> MacOSComputerPointerTargetResolver::resolve(
    std::uint32_t windowID, std::optional<std::int32_t> expectedOwner, std::span<const ComputerPointerPoint> points,
    bool verifyHitTest) const {
  const auto record = readExactWindowRecord(windows_, windowID);
  if (!record) return std::unexpected(routingFailureOf(record.error()));
  if (expectedOwner && *expectedOwner != record->processID) {
    ComputerPointerRoutingFailure changed(RouteReason::windowOwnerChanged);
    changed.expectedProcessID = *expectedOwner;
    changed.actualProcessID = record->processID;
    return std::unexpected(changed);
  }
  // The event window is the target: X11 attaches no sheets to a window, dialogs are windows of their own.
  const MacOSComputerPointerRoute route{record->processID, windowID, record->bounds, record->isOnScreen, {}, true};
  for (const auto& point : points) {
    const auto screen = screenPointOf(point, route).screenPoint;
    if (!frameContains(route.targetFrame, screen)) {
      return std::unexpected(ComputerPointerRoutingFailure(RouteReason::pointOutsideWindow));
    }
    if (!verifyHitTest) continue;
    const auto topmost = windowAt(screen);
    if (topmost != route.windowID) {
      ComputerPointerRoutingFailure mismatch(RouteReason::foregroundWindowMismatch);
      mismatch.actualWindowID = topmost;
      return std::unexpected(mismatch);
    }
  }
  return route;
}

}  // namespace wayfern
