#pragma once
// WindowChangeWait: the wait between asking the window manager to move or resize a window and reading
// the window back. The window manager applies the request a little later and the server then announces
// the new frame (ConfigureNotify); a read made before that still finds the old frame. The wait watches
// the window from before the request on, and each announcement wakes the waiter to read again.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/desktop/window_event_monitor.hpp"

namespace wayfern {

class WindowChangeWait {
 public:
  // Watches `windowID` from now on; a window that cannot be watched gives a wait that only times out.
  WindowChangeWait(platform::WindowEventMonitor& events, std::uint32_t windowID);
  ~WindowChangeWait();
  WindowChangeWait(const WindowChangeWait&) = delete;
  WindowChangeWait& operator=(const WindowChangeWait&) = delete;

  // Blocks until the window announces a change it has not announced to this caller before, or until
  // `deadline`; whether it did. Blocking: off the main context (the announcements arrive there).
  bool awaitNextChange(std::chrono::steady_clock::time_point deadline);

 private:
  struct Announcements;
  platform::WindowEventMonitor& events_;
  std::shared_ptr<Announcements> announcements_;
  std::optional<platform::WindowEventToken> token_;
  std::uint64_t seen_ = 0;
};

}  // namespace wayfern
