#pragma once
// A waiter's deadline that the service may move later while the waiter's own loop reads it, from another
// thread too: the time the user spends answering a form is not counted against a wait.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace browser_provider {

class MovableDeadline {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit MovableDeadline(TimePoint at) : ticks_(at.time_since_epoch().count()) {}

  TimePoint at() const { return TimePoint(TimePoint::duration(ticks_.load(std::memory_order_acquire))); }

  // Later by `interval`; an interval that is not finite and positive changes nothing.
  void extend(std::chrono::duration<double> interval) {
    if (!std::isfinite(interval.count()) || interval.count() <= 0) return;
    // Whole ticks, and never more than a day, so the sum cannot overflow.
    const auto capped = std::min(interval, std::chrono::duration<double>(std::chrono::hours(24)));
    const auto ticks = std::chrono::duration_cast<TimePoint::duration>(capped).count();
    ticks_.fetch_add(ticks, std::memory_order_acq_rel);
  }

 private:
  std::atomic<TimePoint::rep> ticks_;
};

}  // namespace browser_provider
