#pragma once
// MacOSComputerForegroundEventSequence: posts a gesture step by step with the real cursor. It waits
// each step's delay in slices (so cancellation is seen within one slice), moves the cursor when it is
// more than half a point away from the step, posts the event, and remembers the buttons it pressed:
// a cancelled or failed sequence posts their releases, so it never leaves a button held down. How to
// read and move the cursor, post and sleep is the caller's, and blocks the calling thread.
//
// The cursor is the person's too: found more than half a point away from where the gesture left it
// (or, before the first step, from where it was when the caller began preparing), it was moved by the
// person, and the gesture stops there (`pointerMovedByUser`) rather than take it back from them; the
// releases leave it where they put it. The pointer is watched through the waits between steps too.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <stop_token>

#include "app/computer_use/input/foreground/pointer_event.hpp"

namespace wayfern {

struct MacOSComputerForegroundEventStep {
  MacOSComputerPointerEvent event;
  platform::DesktopPoint location;
  std::uint32_t delayBeforeMicroseconds = 0;
};

class MacOSComputerForegroundEventOperations {
 public:
  virtual ~MacOSComputerForegroundEventOperations() = default;
  // nullopt when the location cannot be read.
  virtual std::optional<platform::DesktopPoint> pointerLocation() = 0;
  // 0 for success, else the window system's status.
  virtual std::int32_t moveCursor(platform::DesktopPoint point) = 0;
  virtual void post(const MacOSComputerPointerEvent& event) = 0;
  // Blocks for `microseconds`, or less once `cancellation` is requested.
  virtual void sleep(std::uint32_t microseconds, const std::stop_token& cancellation) = 0;
};

struct MacOSComputerForegroundEventSequenceFailure {
  enum class Case { cancelled, cursorMoveRejected, pointerMovedByUser };
  Case kind = Case::cancelled;
  std::int32_t code = 0;  // cursorMoveRejected
  bool eventSubmitted = false;
  friend bool operator==(const MacOSComputerForegroundEventSequenceFailure&,
                         const MacOSComputerForegroundEventSequenceFailure&) = default;
};

class MacOSComputerForegroundEventSequence {
 public:
  static constexpr std::uint32_t kSleepSliceMicroseconds = 10'000;
  static constexpr double kCursorTolerance = 0.5;

  // `pointerBefore`: where the cursor was before the caller prepared the gesture (none: not known).
  static std::expected<void, MacOSComputerForegroundEventSequenceFailure> run(
      std::span<const MacOSComputerForegroundEventStep> steps, MacOSComputerForegroundEventOperations& operations,
      const std::stop_token& cancellation, std::optional<platform::DesktopPoint> pointerBefore = std::nullopt);
};

}  // namespace wayfern
