#pragma once
// ContinuousClock: a std::chrono clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME),
// for intervals that must include suspended time (e.g. "at most once a day"). Deadlines, sleeps and
// time-outs stay on the monotonic clock; read this one through `Clock::continuousNow()` so tests can
// drive it.
#include <chrono>

namespace foundation {

struct ContinuousClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<ContinuousClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

}  // namespace foundation
