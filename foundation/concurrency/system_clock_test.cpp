#include "foundation/concurrency/system_clock.hpp"

#include "foundation/concurrency/test_support.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using test_support::isReady;

TEST(SystemClock, ReachedDeadlineCompletesAtOnce) {
  boost::asio::io_context io;
  SystemClock clock;
  auto sleep = boost::asio::co_spawn(io, clock.sleepUntil(clock.now() - 1s), boost::asio::use_future);
  io.poll();
  EXPECT_TRUE(isReady(sleep));
}

TEST(SystemClock, LongSleepThatLosesARaceLeavesNoTimerBehind) {
  using namespace boost::asio::experimental::awaitable_operators;
  boost::asio::io_context io;
  SystemClock clock;
  auto race = boost::asio::co_spawn(io, clock.sleepFor(1h) || clock.sleepFor(0s), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(race));
  EXPECT_EQ(race.get().index(), 1u);
  EXPECT_TRUE(io.stopped());  // the hour-long timer was cancelled, not left pending
}

TEST(SystemClock, AContinuousSleepEndsAtItsInstantAndAtOnceWhenCancelled) {
  using namespace boost::asio::experimental::awaitable_operators;
  boost::asio::io_context io;
  SystemClock clock;
  const auto started = ContinuousClock::now();
  auto sleep = boost::asio::co_spawn(io, clock.sleepUntilContinuous(started + 50ms), boost::asio::use_future);
  io.run_for(5s);
  ASSERT_TRUE(isReady(sleep));
  sleep.get();
  EXPECT_GE(ContinuousClock::now() - started, 50ms);

  auto passed = boost::asio::co_spawn(io, clock.sleepUntilContinuous(started), boost::asio::use_future);
  io.restart();
  io.poll();
  EXPECT_TRUE(isReady(passed));

  // The hour-long timer loses the race and leaves nothing pending.
  auto race = boost::asio::co_spawn(io, clock.sleepUntilContinuous(ContinuousClock::now() + 1h) || clock.sleepFor(0s),
                                    boost::asio::use_future);
  io.restart();
  io.run_for(5s);
  ASSERT_TRUE(isReady(race));
  EXPECT_EQ(race.get().index(), 1u);
  EXPECT_TRUE(io.stopped());
}

TEST(SystemClock, ContinuousReadingIncludesAllMonotonicTime) {
  SystemClock clock;
  // CLOCK_BOOTTIME counts everything CLOCK_MONOTONIC does, plus suspended time.
  const auto monotonic = clock.now().time_since_epoch();
  const auto continuous = clock.continuousNow().time_since_epoch();
  EXPECT_GE(continuous, monotonic);
  EXPECT_LE(continuous, ContinuousClock::now().time_since_epoch());
}

}  // namespace
}  // namespace foundation
