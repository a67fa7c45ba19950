#pragma once
// Window-addressed events on X11: the server has no call that addresses an event to a window by
// number, so each scroll goes out as sent ButtonPress/ButtonRelease pairs (4 and 5 up and down, 6 and
// 7 left and right, one pair per wheel step) to the deepest child under the window-local point, with
// that point and its screen point in the event and the pointer left where it is. Each goes to the
// window a real press there would reach, in that window's coordinates. Buttons and moves go the same
// way: a press (1 left, 2 middle, 3 right) to the window a real press would reach, which then holds
// the later moves and releases as the server's implicit grab would, each carrying the buttons held.
//
// Sent core events only reach a client that selected core button events on that window or an
// ancestor it propagates to; toolkits reading input through XInput2 (GTK 4 among them) select none, so
// such a window does not take addressed events (`deliversTo` is false) rather than swallowing them.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "app/computer_use/scroll_poster/window_addressed_event_framework.hpp"

namespace platform {
class XcbConnection;
}

namespace wayfern {

class X11WindowAddressedEventFramework final : public WindowAddressedEventFramework {
 public:
  // Child windows followed below the addressed window at most.
  static constexpr int kChildDepthLimit = 32;

  // Its own connection to `displayName`; null when the display cannot be reached, which leaves the
  // poster without a framework. Every wait for the server is bounded by `deadline`.
  static std::shared_ptr<X11WindowAddressedEventFramework> open(const std::string& displayName,
                                                                std::chrono::milliseconds deadline);
  ~X11WindowAddressedEventFramework() override;

  WindowLocationSetter lookUpSymbol(std::string_view name) override;
  bool deliversTo(const MacOSComputerWindowAddressedEventRoute& route) override;
  void postToProcess(const WindowAddressedPreparedEvent& event, std::int32_t processID) override;

 private:
  struct PointedWindow {
    xcb_window_t window = XCB_NONE;
    std::int16_t x = 0;
    std::int16_t y = 0;
  };

  // The window a press at the point would be reported to, and its child on the way down.
  struct Receiver {
    PointedWindow window;
    xcb_window_t child = XCB_NONE;
  };

  X11WindowAddressedEventFramework(std::unique_ptr<platform::XcbConnection> connection, std::chrono::milliseconds deadline);
  // `window`, then each child under the screen point down to the deepest, with the point in each; empty
  // when the window is gone.
  std::vector<PointedWindow> windowsUnder(xcb_window_t window, platform::DesktopPoint screen);
  // None when no client takes presses there, or the window is gone.
  std::optional<Receiver> receiverOf(std::uint32_t windowID, platform::DesktopPoint screen);
  void sendButton(std::uint8_t type, std::uint8_t button, const Receiver& target, platform::DesktopPoint screen);
  void sendPointer(std::uint8_t type, std::uint8_t detail, const Receiver& target, platform::DesktopPoint screen,
                   std::uint16_t state);
  void postWheel(const WindowAddressedPreparedEvent& prepared);
  void postButtonOrMove(const WindowAddressedPreparedEvent& prepared);
  // The window holding the pointer for the buttons held, with the screen point in its coordinates.
  std::optional<Receiver> grabbingAt(platform::DesktopPoint screen);

  std::unique_ptr<platform::XcbConnection> connection_;
  std::chrono::milliseconds deadline_;
  // Events of one batch after another: the buttons held, and the window that took their press.
  std::mutex posting_;
  std::uint16_t heldButtons_ = 0;
  xcb_window_t grabWindow_ = XCB_NONE;
};

}  // namespace wayfern
