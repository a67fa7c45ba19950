#pragma once
// SystemClock: the real clock. `now()` is std::chrono::steady_clock, `continuousNow()` is
// CLOCK_BOOTTIME, and each sleep is an asio::steady_timer on the awaiting coroutine's executor.
// Stateless: one instance can serve every component and thread.
#include "foundation/concurrency/clock.hpp"

namespace foundation {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override;
  ContinuousClock::time_point continuousNow() const override;
  boost::asio::awaitable<void> sleepUntil(TimePoint deadline) override;
  // A timer on CLOCK_BOOTTIME: it fires at the instant even when the machine slept in between.
  boost::asio::awaitable<void> sleepUntilContinuous(ContinuousClock::time_point deadline) override;
};

}  // namespace foundation
