#pragma once
// For tests: a panel of the test's own process on a session's display, as the companion's panel is one
// of the application's: a window the window manager does not manage (override-redirect), which takes the
// keyboard itself when clicked (XSetInputFocus on its own window, the active window left as it is), and
// keeps the text typed into it (the letters, digits and spaces of the key presses it receives). A thread
// of its own answers the clicks at once, as a toolkit's main loop would.
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::testing {

class OwnProcessPanel {
 public:
  // Mapped at `x`, `y` (360 x 240) once `open` returns; the error says why it could not be made.
  static std::expected<std::unique_ptr<OwnProcessPanel>, std::string> open(const std::string& displayName, int x, int y);
  ~OwnProcessPanel();
  OwnProcessPanel(const OwnProcessPanel&) = delete;
  OwnProcessPanel& operator=(const OwnProcessPanel&) = delete;

  std::uint32_t windowID() const { return window_; }
  // Its middle on the screen, where a person clicks it.
  std::pair<int, int> centre() const { return {x_ + 180, y_ + 120}; }
  // What was typed into it so far.
  std::string typedText();

 private:
  OwnProcessPanel(xcb_connection_t* connection, xcb_window_t window, int x, int y);
  void run(const std::stop_token& stop);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  int x_;
  int y_;
  std::mutex mutex_;
  std::string typed_;
  std::jthread reader_;
};

}  // namespace platform::testing
