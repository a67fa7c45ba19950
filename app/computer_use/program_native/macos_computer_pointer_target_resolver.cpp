#include "app/computer_use/program_native/macos_computer_pointer_target_resolver.hpp"

#include <limits>

#include "app/computer_use/pointer_input/pointer_route.hpp"

namespace wayfern {

namespace {

using RoutingCase = ComputerPointerRoutingFailure::Case;

platform::DesktopPoint onScreenOf(const platform::DesktopRect& frame, platform::DesktopPoint point) {
  return {frame.x + point.x, frame.y + point.y};
}

ComputerPointerRoutingFailure recordFailure(MacOSComputerExactWindowRecordFailure failure) {
  switch (failure) {
    case MacOSComputerExactWindowRecordFailure::queryUnavailable:
    case MacOSComputerExactWindowRecordFailure::windowUnavailable:
      return ComputerPointerRoutingFailure(RoutingCase::windowUnavailable);
    case MacOSComputerExactWindowRecordFailure::recordInvalid:
    case MacOSComputerExactWindowRecordFailure::windowBoundsInvalid:
      return ComputerPointerRoutingFailure(RoutingCase::windowBoundsInvalid);
    case MacOSComputerExactWindowRecordFailure::windowOwnerInvalid:
      break;
  }
  return ComputerPointerRoutingFailure(RoutingCase::windowOwnerInvalid);
}

ComputerPointerRoutingFailure foregroundMismatch(std::optional<std::uint32_t> actual) {
  ComputerPointerRoutingFailure failure(RoutingCase::foregroundWindowMismatch);
  failure.actualWindowID = actual;
  return failure;
}

}  // namespace

std::optional<std::uint32_t> MacOSComputerProgramPointerTargetResolver::topmostWindowAt(platform::DesktopPoint point) const {
  const auto records = parts_.windows.copyOnScreenWindowList();
  if (!records) return std::nullopt;
  for (const auto& record : *records) {
    const auto* boundsValue = record.find(platform::window_record_key::bounds);
    const auto bounds = boundsValue != nullptr ? platform::rectFromBoundsRecord(*boundsValue) : std::nullopt;
    if (!bounds || !frameContains(*bounds, point)) continue;
    const auto* number = record.find(platform::window_record_key::windowNumber);
    const auto windowID = number != nullptr ? number->integerValue() : std::nullopt;
    if (!windowID || *windowID <= 0 || *windowID > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*windowID);
  }
  return std::nullopt;
}

std::expected<MacOSComputerPointerTarget, ComputerPointerRoutingFailure> MacOSComputerProgramPointerTargetResolver::resolve(
    std::uint32_t windowID, std::optional<std::int32_t> expectedOwner, const std::vector<platform::DesktopPoint>& points,
    ComputerPointerResolvedDelivery delivery, const std::optional<MacOSComputerProgramWindowBinding>& binding) const {
  const auto record = readExactWindowRecord(parts_.windows, windowID, binding, parts_.readIdentity);
  if (!record) return std::unexpected(recordFailure(record.error()));
  if (expectedOwner && *expectedOwner != record->processID) {
    ComputerPointerRoutingFailure failure(RoutingCase::windowOwnerChanged);
    failure.expectedProcessID = *expectedOwner;
    failure.actualProcessID = record->processID;
    return std::unexpected(failure);
  }
  MacOSComputerPointerTarget target{record->processID, windowID, record->bounds, record->isOnScreen, {}, true};
  if (points.empty()) return target;
  if (const auto focused = parts_.focus.focusedWindow(record->processID); focused && *focused && (*focused)->windowID != windowID) {
    const auto focusedRecord = readExactWindowRecord(parts_.windows, (*focused)->windowID, binding, parts_.readIdentity);
    bool coversAll = focusedRecord.has_value();
    for (const auto& point : points) coversAll = coversAll && frameContains(focusedRecord->bounds, onScreenOf(record->bounds, point));
    if (coversAll) {
      target.eventWindow = focusedRecord->windowID;
      target.onScreen = focusedRecord->isOnScreen;
      target.focusedFrame = focusedRecord->bounds;
      target.usesTargetFrame = false;
    }
  }
  for (const auto& point : points) {
    const auto screen = onScreenOf(record->bounds, point);
    if (!frameContains(record->bounds, screen)) return std::unexpected(ComputerPointerRoutingFailure(RoutingCase::pointOutsideWindow));
    if (delivery != ComputerPointerResolvedDelivery::foreground) continue;
    // X11 root coordinates are already top-left, so no flip through the primary screen is needed; a
    // desktop without screens has no window at any point.
    if (parts_.screens.screens().empty()) return std::unexpected(foregroundMismatch(std::nullopt));
    const auto topmost = topmostWindowAt(screen);
    if (!topmost) return std::unexpected(foregroundMismatch(std::nullopt));
    if (*topmost != target.eventWindow) return std::unexpected(foregroundMismatch(*topmost));
  }
  return target;
}

MacOSComputerPointerScreenPoint MacOSComputerProgramPointerTargetResolver::screenPoint(const MacOSComputerPointerTarget& target,
                                                                                platform::DesktopPoint point) {
  const auto screen = onScreenOf(target.windowFrame, point);
  const auto& frame = target.usesTargetFrame ? target.windowFrame : target.focusedFrame;
  return {target.ownerProcessID, target.eventWindow, screen, {screen.x - frame.x, screen.y - frame.y}, target.onScreen};
}

}  // namespace wayfern
