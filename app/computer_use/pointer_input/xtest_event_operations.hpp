#pragma once
// The foreground sequence's operations over XTest: the server's pointer is read and moved, buttons
// are pressed and released, and a scroll is turned into wheel-button clicks (X11 has no pixel wheel:
// `kScrollPixelsPerWheelStep` pixels make one click, a non-zero delta at least one). The clicks of one
// scroll reach the server `kWheelClickSpacing` apart in its own time, each sent once it has handled the
// one before: GTK 4's list view scrolls rows further than the clicks say when it takes several between
// two layouts, so a scroll of n clicks would not move n click distances. Every wait for the server is bounded by `deadline`; a cursor move the server does not
// confirm in time is rejected. Cancellation ends a scroll between two clicks.
#include <chrono>
#include <cstdint>
#include <stop_token>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class MacOSComputerXTestEventOperations final : public MacOSComputerForegroundEventOperations {
 public:
  static constexpr std::int32_t kScrollPixelsPerWheelStep = 53;
  // Measured with the desktop target's list under Xvfb, over hundreds of five-click scrolls: 15 ms
  // apart one in five went further, 25 ms apart one in a hundred, 30 ms and more none.
  static constexpr std::chrono::milliseconds kWheelClickSpacing{40};
  // A scroll longer than this many clicks sends the rest at once: it goes by pages, not by points,
  // and paced it would hold the pointer for minutes.
  static constexpr std::int64_t kPacedWheelClicks = 64;
  // The status of a cursor move the server did not confirm.
  static constexpr std::int32_t kCursorMoveUnconfirmed = 1;

  MacOSComputerXTestEventOperations(platform::XcbConnection& connection, const MacOSComputerActionPause& pause,
                                    std::chrono::milliseconds deadline, std::stop_token cancellation = {})
      : connection_(connection), pause_(pause), deadline_(deadline), cancellation_(std::move(cancellation)) {}

  std::optional<platform::DesktopPoint> pointerLocation() override;
  std::int32_t moveCursor(platform::DesktopPoint point) override;
  void post(const MacOSComputerPointerEvent& event) override;
  void sleep(std::uint32_t microseconds, const std::stop_token& cancellation) override;

  // The wheel clicks of one wheel value.
  static std::int64_t wheelSteps(std::int32_t wheel);
  // Waits, at most `kButtonsReleasedWait` (pausing `kButtonsReleasedPoll`), until the server has
  // released every button the gesture pressed: a window manager holds a click on a window until it has
  // answered it (raised and focused the window), and only then does the release take effect.
  void awaitButtonsReleased();
  static constexpr std::chrono::milliseconds kButtonsReleasedWait{1000};
  static constexpr std::chrono::milliseconds kButtonsReleasedPoll{5};

 private:
  void motion(platform::DesktopPoint point);
  void button(std::uint8_t type, std::uint8_t button);
  void wheel(const MacOSComputerPointerEvent& event);

  platform::XcbConnection& connection_;
  const MacOSComputerActionPause& pause_;
  std::chrono::milliseconds deadline_;
  std::stop_token cancellation_;
};

}  // namespace wayfern
