#pragma once
// DesktopAnnouncementWait: the wait between asking the window manager for a change and reading its
// effect back. The window manager applies a request a little later and the server then announces it
// (a window's ConfigureNotify, the root's `_NET_ACTIVE_WINDOW` PropertyNotify); a read made before that
// still finds the old state. The wait listens from before the request on, and each announcement wakes
// the waiter to read again.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/desktop/window_event_monitor.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class DesktopAnnouncementWait {
 public:
  // The window's moves and resizes from now on; a window that cannot be watched gives a wait that
  // only times out.
  DesktopAnnouncementWait(platform::WindowEventMonitor& events, std::uint32_t windowID);
  // Every application's activation from now on.
  explicit DesktopAnnouncementWait(platform::WorkspaceEvents& workspace);
  ~DesktopAnnouncementWait();
  DesktopAnnouncementWait(const DesktopAnnouncementWait&) = delete;
  DesktopAnnouncementWait& operator=(const DesktopAnnouncementWait&) = delete;

  // Blocks until an announcement this caller has not seen yet, or until `deadline`; whether one came.
  // Blocking: off the main context (the announcements arrive there).
  bool awaitNextAnnouncement(std::chrono::steady_clock::time_point deadline);

 private:
  struct Announcements;
  std::shared_ptr<Announcements> announcements_;
  // Stops listening.
  std::function<void()> stop_;
  std::uint64_t seen_ = 0;
};

}  // namespace wayfern
