#include "foundation/concurrency/virtual_clock.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using test_support::endedCancelled;
using test_support::isReady;

class VirtualClockTest : public ::testing::Test {
 protected:
  boost::asio::io_context io;  // declared first: the clock goes before the context it serves
  VirtualClock clock;
  const Clock::TimePoint start = clock.now();
};

TEST(VirtualClock, SleepersWakeInDeadlineOrderFirstComeFirstAmongEqualDeadlines) {
  struct Case {
    bool stepwise;
    std::vector<std::string> expected;
  };
  // Bulk: every sleeper runs after time reached the target. Stepwise: each runs at its own deadline.
  for (const Case& c : {Case{false, {"b@10000", "e@10000", "d@10000", "a@10000", "c@10000"}},
                        Case{true, {"b@1000", "e@1000", "d@2000", "a@3000", "c@3000"}}}) {
    boost::asio::io_context context;
    VirtualClock virtualClock;
    const auto origin = virtualClock.now();
    std::vector<std::string> woken;
    auto sleeper = [&](std::string name, Clock::Duration duration) -> awaitable<void> {
      co_await virtualClock.sleepFor(duration);
      const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(virtualClock.now() - origin);
      woken.push_back(name + "@" + std::to_string(at.count()));
    };
    for (const auto& [name, duration] : std::vector<std::pair<std::string, Clock::Duration>>{
             {"a", 3s}, {"b", 1s}, {"c", 3s}, {"d", 2s}, {"e", 1s}}) {
      foundation::spawnTask(context, sleeper(name, duration), "sleeper");
    }
    context.poll();
    EXPECT_EQ(virtualClock.pendingSleeperCount(), 5u);

    virtualClock.advance(999ms);
    context.poll();
    EXPECT_TRUE(woken.empty());

    if (c.stepwise) {
      virtualClock.advanceTo(origin + 10s, [&] { context.poll(); });
    } else {
      virtualClock.advanceTo(origin + 10s);
      context.poll();
    }
    EXPECT_EQ(woken, c.expected) << "stepwise " << c.stepwise;
    EXPECT_EQ(virtualClock.pendingSleeperCount(), 0u);
    EXPECT_EQ(virtualClock.now(), origin + 10s);
  }
}

TEST_F(VirtualClockTest, StepwiseAdvanceGivesAPollingLoopEveryTick) {
  int ticks = 0;
  boost::asio::cancellation_signal stop;
  auto poller = [&]() -> awaitable<void> {
    for (;;) {
      co_await clock.sleepFor(25ms);
      ++ticks;
    }
  };
  auto ended =
      boost::asio::co_spawn(io, poller(), boost::asio::bind_cancellation_slot(stop.slot(), boost::asio::use_future));
  io.poll();

  clock.advance(300s, [&] { io.poll(); });
  EXPECT_EQ(ticks, 12000);

  stop.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_TRUE(endedCancelled(ended));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(VirtualClockTest, CancelledSleeperIsRemovedAndEndsWithCancellation) {
  boost::asio::cancellation_signal cancel;
  auto sleep = boost::asio::co_spawn(io, clock.sleepFor(1h),
                                     boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  ASSERT_EQ(clock.pendingSleeperCount(), 1u);

  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  EXPECT_TRUE(endedCancelled(sleep));
}

TEST_F(VirtualClockTest, SleepThatLosesARaceIsCancelled) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto race = boost::asio::co_spawn(io, clock.sleepFor(300s) || clock.sleepFor(1s), boost::asio::use_future);
  io.poll();
  EXPECT_EQ(clock.pendingSleeperCount(), 2u);

  clock.advance(1s);
  io.poll();
  ASSERT_TRUE(isReady(race));
  EXPECT_EQ(race.get().index(), 1u);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(VirtualClockTest, ReachedDeadlineCompletesWithoutAdvancing) {
  auto past = boost::asio::co_spawn(io, clock.sleepUntil(start - 1s), boost::asio::use_future);
  auto zero = boost::asio::co_spawn(io, clock.sleepFor(0s), boost::asio::use_future);
  io.poll();
  EXPECT_TRUE(isReady(past));
  EXPECT_TRUE(isReady(zero));
  EXPECT_EQ(clock.now(), start);
}

TEST_F(VirtualClockTest, SleepForCountsFromWhenItIsAwaited) {
  auto made = clock.sleepFor(10s);
  clock.advance(5s);
  auto sleep = boost::asio::co_spawn(io, std::move(made), boost::asio::use_future);
  io.poll();
  clock.advance(9s);
  io.poll();
  EXPECT_FALSE(isReady(sleep));
  clock.advance(1s);
  io.poll();
  EXPECT_TRUE(isReady(sleep));
}

TEST_F(VirtualClockTest, MachineSleepMovesOnlyTheContinuousReading) {
  auto sleep = boost::asio::co_spawn(io, clock.sleepFor(10s), boost::asio::use_future);
  io.poll();
  const auto continuousStart = clock.continuousNow();

  clock.advance(5s);
  clock.simulateMachineSleep(1h);
  io.poll();
  EXPECT_EQ(clock.now() - start, 5s);
  EXPECT_EQ(clock.continuousNow() - continuousStart, 1h + 5s);
  EXPECT_FALSE(isReady(sleep));
  EXPECT_EQ(clock.pendingSleeperCount(), 1u);
  clock.advance(5s);
  io.poll();
  EXPECT_TRUE(isReady(sleep));
}

TEST_F(VirtualClockTest, DestroyingTheClockReleasesItsSleepers) {
  bool unwound = false;
  struct SetOnExit {
    bool& flag;
    ~SetOnExit() { flag = true; }
  };
  {
    VirtualClock shortLived;
    foundation::spawnTask(
        io,
        [&]() -> awaitable<void> {
          SetOnExit guard{unwound};
          co_await shortLived.sleepFor(1h);
        }, "short-lived sleeper");
    io.poll();
    ASSERT_EQ(shortLived.pendingSleeperCount(), 1u);
  }
  io.poll();  // runs the destruction of the abandoned coroutine
  EXPECT_TRUE(unwound);
  EXPECT_TRUE(io.stopped());  // no work left behind
}

TEST_F(VirtualClockTest, WaitForSleepersBlocksUntilSleepersOnAnotherThreadPark) {
  test_support::PollGuard work(io.get_executor());
  std::thread runner([&] { io.run(); });
  boost::asio::post(io, [&] {
    std::this_thread::sleep_for(100ms);  // the test is waiting by now
    foundation::spawnTask(io, clock.sleepFor(1s), "soon");
    foundation::spawnTask(io, clock.sleepFor(1h), "late");
  });

  EXPECT_TRUE(clock.waitForSleepers(2, 60s));
  EXPECT_TRUE(clock.waitForSleepers(1, 60s, start + 1s));
  // The sleeper due in an hour does not count for a wait due within a second.
  EXPECT_FALSE(clock.waitForSleepers(2, 10ms, start + 1s));

  clock.advance(1h);
  work.reset();
  runner.join();
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(VirtualClockTest, MovingBackInTimeIsMisuse) {
  EXPECT_DEATH(clock.advanceTo(start - 1ms), "back in time");
}

}  // namespace
}  // namespace foundation
