#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace wayfern {

namespace {

using SequenceFailure = MacOSComputerForegroundEventSequenceFailure;

bool isAway(platform::DesktopPoint pointer, platform::DesktopPoint target) {
  return std::abs(pointer.x - target.x) > MacOSComputerForegroundEventSequence::kCursorTolerance ||
         std::abs(pointer.y - target.y) > MacOSComputerForegroundEventSequence::kCursorTolerance;
}

// Whether the person has moved the pointer from where the gesture left it (`left`).
bool movedByPerson(std::optional<platform::DesktopPoint> pointer, std::optional<platform::DesktopPoint> left) {
  return pointer && left && isAway(*pointer, *left);
}

// Waits in slices until the time is up, the caller cancels or the person moves the pointer: the pointer
// as last read (read after each slice while the gesture has left it somewhere).
std::optional<platform::DesktopPoint> waitWatchingThePointer(std::uint32_t microseconds, std::optional<platform::DesktopPoint> left,
                                                             MacOSComputerForegroundEventOperations& operations,
                                                             const std::stop_token& cancellation) {
  while (microseconds > 0 && !cancellation.stop_requested()) {
    const auto slice = std::min(microseconds, MacOSComputerForegroundEventSequence::kSleepSliceMicroseconds);
    operations.sleep(slice, cancellation);
    microseconds -= slice;
    if (left && microseconds > 0 && movedByPerson(operations.pointerLocation(), left)) break;
  }
  return operations.pointerLocation();
}

// Ordered by the up type's number: left, right, other.
using PressedButtons = std::map<MacOSComputerPointerEventType, MacOSComputerPointerEvent>;

void releasePressed(const PressedButtons& pressed, platform::DesktopPoint location,
                    MacOSComputerForegroundEventOperations& operations) {
  for (const auto& [type, release] : pressed) {
    auto event = release;
    event.location = location;
    operations.post(event);
  }
}

}  // namespace

std::expected<void, MacOSComputerForegroundEventSequenceFailure> MacOSComputerForegroundEventSequence::run(
    std::span<const MacOSComputerForegroundEventStep> steps, MacOSComputerForegroundEventOperations& operations,
    const std::stop_token& cancellation, std::optional<platform::DesktopPoint> pointerBefore) {
  PressedButtons pressed;
  bool submitted = false;
  std::optional<platform::DesktopPoint> previousLocation;
  for (const auto& step : steps) {
    const auto left = previousLocation ? previousLocation : pointerBefore;
    const auto pointer = waitWatchingThePointer(step.delayBeforeMicroseconds, left, operations, cancellation);
    const auto releaseAt = [&](std::optional<platform::DesktopPoint> read) {
      return read ? *read : previousLocation.value_or(step.location);
    };
    if (cancellation.stop_requested()) {
      releasePressed(pressed, releaseAt(pointer), operations);
      return std::unexpected(SequenceFailure{SequenceFailure::Case::cancelled, 0, submitted});
    }
    if (movedByPerson(pointer, left)) {
      releasePressed(pressed, *pointer, operations);
      return std::unexpected(SequenceFailure{SequenceFailure::Case::pointerMovedByUser, 0, submitted});
    }
    if (pointer && isAway(*pointer, step.location)) {
      const auto status = operations.moveCursor(step.location);
      if (status != 0) {
        releasePressed(pressed, releaseAt(operations.pointerLocation()), operations);
        return std::unexpected(SequenceFailure{SequenceFailure::Case::cursorMoveRejected, status, submitted});
      }
    }
    auto event = step.event;
    event.location = step.location;
    operations.post(event);
    submitted = true;
    previousLocation = step.location;
    if (const auto releaseType = releaseTypeOf(event.type)) {
      auto release = event;
      release.type = *releaseType;
      pressed.insert_or_assign(*releaseType, release);
    } else {
      pressed.erase(event.type);
    }
  }
  return {};
}

}  // namespace wayfern
