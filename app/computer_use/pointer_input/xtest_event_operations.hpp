#pragma once
// The foreground sequence's operations over XTest: the server's pointer is read and moved, buttons
// are pressed and released, and a scroll is turned into wheel-button clicks (X11 has no pixel wheel:
// `kScrollPixelsPerWheelStep` pixels make one click, a non-zero delta at least one). Every wait for the
// server is bounded by `deadline`; a cursor move the server does not confirm in time is rejected.
#include <chrono>
#include <cstdint>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class MacOSComputerXTestEventOperations final : public MacOSComputerForegroundEventOperations {
 public:
  static constexpr std::int32_t kScrollPixelsPerWheelStep = 53;
  // The status of a cursor move the server did not confirm.
  static constexpr std::int32_t kCursorMoveUnconfirmed = 1;

  MacOSComputerXTestEventOperations(platform::XcbConnection& connection, const MacOSComputerActionPause& pause,
                                    std::chrono::milliseconds deadline)
      : connection_(connection), pause_(pause), deadline_(deadline) {}

  std::optional<platform::DesktopPoint> pointerLocation() override;
  std::int32_t moveCursor(platform::DesktopPoint point) override;
  void post(const MacOSComputerPointerEvent& event) override;
  void sleep(std::uint32_t microseconds, const std::stop_token& cancellation) override;

  // The wheel clicks of one wheel value.
  static std::int64_t wheelSteps(std::int32_t wheel);

 private:
  void motion(platform::DesktopPoint point);
  void button(std::uint8_t type, std::uint8_t button);

  platform::XcbConnection& connection_;
  const MacOSComputerActionPause& pause_;
  std::chrono::milliseconds deadline_;
};

}  // namespace wayfern
