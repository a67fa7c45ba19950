#pragma once
// For tests: a top-level window of the test's own process on a session's display, standing for one of
// the application's own windows (the desktop gives the test's process as its owner). It takes the
// keyboard focus when clicked, and keeps the text typed into it: the letters, digits and spaces of the
// key presses it receives, read through the core keyboard mapping.
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace platform::testing {

class OwnProcessWindow {
 public:
  // Mapped once `open` returns; the error says why it could not be made.
  static std::expected<std::unique_ptr<OwnProcessWindow>, std::string> open(const std::string& displayName,
                                                                            const std::string& title);
  ~OwnProcessWindow();
  OwnProcessWindow(const OwnProcessWindow&) = delete;
  OwnProcessWindow& operator=(const OwnProcessWindow&) = delete;

  std::uint32_t windowID() const { return window_; }
  // Its middle on the screen, where a person clicks it.
  std::expected<std::pair<int, int>, std::string> centre();
  // What was typed into it so far (the events the server has sent are read first).
  std::string typedText();

 private:
  OwnProcessWindow(xcb_connection_t* connection, xcb_window_t window) : connection_(connection), window_(window) {}
  void readEvents();

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::string typed_;
};

}  // namespace platform::testing
