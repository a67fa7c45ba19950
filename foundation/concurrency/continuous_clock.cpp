#include "foundation/concurrency/continuous_clock.hpp"

#include <time.h>

namespace foundation {

ContinuousClock::time_point ContinuousClock::now() noexcept {
  timespec reading{};
  // CLOCK_BOOTTIME cannot fail on Linux with a valid pointer.
  clock_gettime(CLOCK_BOOTTIME, &reading);
  return time_point(std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec));
}

}  // namespace foundation
