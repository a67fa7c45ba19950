#pragma once
// X11KeptReadings<Value>: what the event reader last read of each window it watches, for other threads
// to take. The reader sets a window's reading after each notice that may change it, and drops it when a
// reading fails or it stops watching the window; a window without one is read afresh by the caller.
#include <xcb/xcb.h>

#include <map>
#include <mutex>
#include <optional>

namespace platform {

template <class Value>
class X11KeptReadings {
 public:
  std::optional<Value> of(xcb_window_t window) const {
    std::lock_guard lock(mutex_);
    const auto found = readings_.find(window);
    if (found == readings_.end()) return std::nullopt;
    return found->second;
  }

  // Nothing drops the window's reading.
  void set(xcb_window_t window, std::optional<Value> reading) {
    std::lock_guard lock(mutex_);
    if (reading) {
      readings_.insert_or_assign(window, std::move(*reading));
    } else {
      readings_.erase(window);
    }
  }

  void clear() {
    std::lock_guard lock(mutex_);
    readings_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<xcb_window_t, Value> readings_;
};

}  // namespace platform
