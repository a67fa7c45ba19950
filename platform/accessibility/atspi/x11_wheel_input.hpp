#pragma once
// X11WheelInput: turns the pointer's wheel through the X server's test extension (XTest), for the
// scrolling that GTK's accessibility does not offer (no writable scroll-bar value, no ScrollTo). It
// moves the real pointer to where the wheel turns and leaves it there, as a person's hand would.
// Its own connection; every request waits at most the time-out it was given. Thread-safe.
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

class XcbConnection;

// X's wheel buttons: 4 up, 5 down, 6 left, 7 right.
enum class WheelTurn { up = 4, down = 5, left = 6, right = 7 };

class X11WheelInput {
 public:
  // Fails when the display cannot be opened or has no XTest.
  static std::expected<std::unique_ptr<X11WheelInput>, std::string> open(const std::string& displayName,
                                                                         std::chrono::milliseconds timeout);
  ~X11WheelInput();
  X11WheelInput(const X11WheelInput&) = delete;
  X11WheelInput& operator=(const X11WheelInput&) = delete;

  // Moves the pointer to `at` (window-server coordinates) and turns the wheel `notches` times; returns
  // once the server has handled every event.
  std::expected<void, std::string> turn(DesktopPoint at, WheelTurn direction, int notches);

 private:
  X11WheelInput(std::unique_ptr<XcbConnection> connection, std::chrono::milliseconds timeout);
  std::mutex mutex_;
  std::unique_ptr<XcbConnection> connection_;
  std::chrono::milliseconds timeout_;
};

}  // namespace platform
