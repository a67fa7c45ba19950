#include "app/companion/target_window/window_change_wait.hpp"

#include <mutex>

#include "foundation/concurrency/checked_condition_variable.hpp"

namespace wayfern {

struct WindowChangeWait::Announcements {
  std::mutex mutex;
  foundation::CheckedConditionVariable changed;
  std::uint64_t count = 0;  // guarded by mutex
};

WindowChangeWait::WindowChangeWait(platform::WindowEventMonitor& events, std::uint32_t windowID)
    : events_(events), announcements_(std::make_shared<Announcements>()) {
  // The handler holds the announcements, not the wait: one on its way after the wait ended finds them.
  token_ = events_.observeWindow(windowID, [announcements = announcements_](const platform::WindowEvent&) {
    {
      std::lock_guard lock(announcements->mutex);
      ++announcements->count;
    }
    announcements->changed.notify_all();
  });
}

WindowChangeWait::~WindowChangeWait() {
  if (token_) events_.removeWindowObserver(*token_);
}

bool WindowChangeWait::awaitNextChange(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(announcements_->mutex);
  const bool changed =
      announcements_->changed.wait_until(lock, deadline, [&] { return announcements_->count > seen_; });
  seen_ = announcements_->count;
  return changed;
}

}  // namespace wayfern
