// A page operation's pause blocks the calling thread for its whole length on the clock it is given.
#include <gtest/gtest.h>

#include <chrono>

#include "browser_provider/prepared_sessions/runner/session_clock_pause.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

TEST(SessionClockPause, BlocksForTheWholeLengthOnTheSystemClock) {
  foundation::SystemClock clock;
  for (const auto length : {std::chrono::milliseconds(0), std::chrono::milliseconds(50)}) {
    const auto start = clock.now();
    pauseOnClock(clock, length);
    const auto paused = clock.now() - start;
    EXPECT_GE(paused, length);
    EXPECT_LT(paused, length + std::chrono::seconds(1));
  }
}

}  // namespace
}  // namespace browser_provider
