#pragma once
// The foreground sequence's operations over XTest: the server's pointer is read and moved, buttons
// are pressed and released, and a scroll is turned into wheel-button clicks (X11 has no pixel wheel:
// `kScrollPixelsPerWheelStep` pixels make one click, a non-zero delta at least one). Each click of one
// scroll is sent once the window under the pointer has redrawn after the one before (its pixels above
// and below the pointer's row changed), or `kWheelRedrawWait` after the server handled it when it shows
// no redraw, and the scroll ends once the window has redrawn after its last click (or that wait passed):
// GTK 4's list view scrolls rows further than the clicks say when it takes several between two
// layouts, so a scroll of n clicks would not move n click distances. Every wait for the server is
// bounded by `deadline`; a cursor move the server does not confirm in time is rejected. Cancellation
// ends a scroll between two clicks.
#include <array>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <vector>

#include <xcb/xproto.h>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class MacOSComputerXTestEventOperations final : public MacOSComputerForegroundEventOperations {
 public:
  static constexpr std::int32_t kScrollPixelsPerWheelStep = 53;
  // How long a click waits for the window's redraw after the one before. GTK lays out and draws once a
  // frame (16.7 ms) and, measured with the desktop target's list under Xvfb, clicks 30 ms apart never
  // shared a layout; the rest is room for a loaded target. Only a click that moves nothing waits it all.
  static constexpr std::chrono::milliseconds kWheelRedrawWait{100};
  // How often the window's pixels are read while a click waits for its redraw.
  static constexpr std::chrono::milliseconds kWheelRedrawPoll{2};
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
  // The two bands of the screen a wheel click at `point` redraws: the width of the window under the
  // pointer, from a wheel step above the pointer to its row and from its row to a wheel step below. The
  // row under the pointer is left out: its hover highlight is redrawn a frame after each scroll, which
  // is no sign the window has laid out the click sent since.
  std::array<xcb_rectangle_t, 2> wheelRedrawBands(platform::DesktopPoint point);
  static constexpr std::int32_t kPointerRowHalfHeight = 30;
  // The bands' pixels as the server shows them now; empty when it does not answer.
  std::vector<std::uint8_t> bandPixels(const std::array<xcb_rectangle_t, 2>& bands);
  // Waits until the bands show other pixels than before the click just sent, or `kWheelRedrawWait`
  // from when the server handled it. False once cancelled.
  bool awaitRedraw(const std::array<xcb_rectangle_t, 2>& bands, const std::vector<std::uint8_t>& beforeTheClick);

  platform::XcbConnection& connection_;
  const MacOSComputerActionPause& pause_;
  std::chrono::milliseconds deadline_;
  std::stop_token cancellation_;
};

}  // namespace wayfern
