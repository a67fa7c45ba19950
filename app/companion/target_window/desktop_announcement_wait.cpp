#include "app/companion/target_window/desktop_announcement_wait.hpp"

#include <mutex>

#include "foundation/concurrency/checked_condition_variable.hpp"

namespace wayfern {

struct DesktopAnnouncementWait::Announcements {
  std::mutex mutex;
  foundation::CheckedConditionVariable announced;
  std::uint64_t count = 0;  // guarded by mutex

  // The handlers hold the announcements, not the wait: one on its way after the wait ended finds them.
  static std::function<void()> counter(const std::shared_ptr<Announcements>& announcements) {
    return [announcements] {
      {
        std::lock_guard lock(announcements->mutex);
        ++announcements->count;
      }
      announcements->announced.notify_all();
    };
  }
};

DesktopAnnouncementWait::DesktopAnnouncementWait(platform::WindowEventMonitor& events, std::uint32_t windowID)
    : announcements_(std::make_shared<Announcements>()) {
  const auto token = events.observeWindow(
      windowID, [count = Announcements::counter(announcements_)](const platform::WindowEvent&) { count(); });
  stop_ = [&events, token] {
    if (token) events.removeWindowObserver(*token);
  };
}

DesktopAnnouncementWait::DesktopAnnouncementWait(platform::WorkspaceEvents& workspace)
    : announcements_(std::make_shared<Announcements>()) {
  const auto token =
      workspace.addObserver(platform::workspace_notification::didActivateApplication,
                            [count = Announcements::counter(announcements_)](const platform::WorkspaceNotification&) {
                              count();
                            });
  stop_ = [&workspace, token] { workspace.removeObserver(token); };
}

DesktopAnnouncementWait::~DesktopAnnouncementWait() { stop_(); }

bool DesktopAnnouncementWait::awaitNextAnnouncement(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(announcements_->mutex);
  const bool announced =
      announcements_->announced.wait_until(lock, deadline, [&] { return announcements_->count > seen_; });
  seen_ = announcements_->count;
  return announced;
}

}  // namespace wayfern
