#pragma once
// AtspiValueChanges: the value changes the applications announce on the accessibility bus, counted, so
// that a wait for a scroll to arrive wakes as soon as one is announced. Announced on the event
// listener's thread; waited for on the caller's, checked like every blocking wait (a wait on an actor's
// strand or the GTK main thread stops a debug build).
#include <chrono>
#include <cstdint>
#include <mutex>

#include "foundation/concurrency/checked_condition_variable.hpp"

namespace platform {

class AtspiValueChanges {
 public:
  void announce() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  std::uint64_t count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Until a change after the first `seen` is announced, or `deadline`; false at the deadline.
  bool waitPast(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return count_ > seen; });
  }

 private:
  mutable std::mutex mutex_;
  foundation::CheckedConditionVariable changed_;
  std::uint64_t count_ = 0;
};

}  // namespace platform
