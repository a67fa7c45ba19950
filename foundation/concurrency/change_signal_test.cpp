#include "foundation/concurrency/change_signal.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>
#include <string>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using test_support::endedCancelled;
using test_support::isReady;

class ChangeSignalTest : public ::testing::Test {
 protected:
  std::future<bool> waitFor(const bool& condition, Clock::Duration within,
                            boost::asio::cancellation_slot cancellation = {}) {
    auto wait = signal.waitUntil(clock, clock.continuousNow() + within, [&condition] { return condition; });
    return boost::asio::co_spawn(io, std::move(wait),
                                 boost::asio::bind_cancellation_slot(cancellation, boost::asio::use_future));
  }

  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  VirtualClock clock;
  ChangeSignal signal;
};

TEST_F(ChangeSignalTest, AWaitEndsWhenItsConditionHoldsAfterANotifyOrAtItsDeadline) {
  enum class Then { nothing, changeAndNotify, notifyOnly };
  const struct {
    std::string name;
    bool holdsAtFirst;
    Clock::Duration within;
    Then then;
    bool expected;
  } cases[] = {
      {"holds at once", true, 1s, Then::nothing, true},
      {"holds at once although the deadline passed", true, 0s, Then::nothing, true},
      {"deadline already passed", false, 0s, Then::nothing, false},
      {"changed and notified", false, 1s, Then::changeAndNotify, true},
      {"notified without the change", false, 1s, Then::notifyOnly, false},
      {"never notified", false, 1s, Then::nothing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool condition = c.holdsAtFirst;
    auto waited = waitFor(condition, c.within);
    io.poll();
    if (c.then != Then::nothing) {
      ASSERT_FALSE(isReady(waited)) << "the wait parks until something changes";
      condition = c.then == Then::changeAndNotify;
      signal.notify();
      io.poll();
    }
    if (!isReady(waited)) {
      // Only the deadline is left to end it, and nothing before it does.
      clock.advance(c.within - 1ms, [this] { io.poll(); });
      EXPECT_FALSE(isReady(waited));
      clock.advance(1ms, [this] { io.poll(); });
    }
    ASSERT_TRUE(isReady(waited));
    EXPECT_EQ(waited.get(), c.expected);
    EXPECT_EQ(clock.pendingSleeperCount(), 0u) << "no timer is left behind";
  }
}

TEST_F(ChangeSignalTest, AChangeMadeWhileTheWaiterGoesToParkIsNotMissed) {
  bool condition = false;
  auto waited = boost::asio::co_spawn(io,
                                      signal.waitUntil(clock, clock.continuousNow() + 1s,
                                                       [&, looks = 0]() mutable {
                                                         // The owner changes the state right after the first look.
                                                         if (looks++ == 0) {
                                                           condition = true;
                                                           signal.notify();
                                                           return false;
                                                         }
                                                         return condition;
                                                       }),
                                      boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(waited)) << "ended without the clock moving";
  EXPECT_TRUE(waited.get());
}

TEST_F(ChangeSignalTest, ANotifyWakesEveryWaiterAndEachChecksItsOwnCondition) {
  bool first = false;
  bool second = false;
  auto firstWaited = waitFor(first, 1s);
  auto secondWaited = waitFor(second, 1s);
  io.poll();
  first = true;
  signal.notify();
  io.poll();
  ASSERT_TRUE(isReady(firstWaited));
  EXPECT_TRUE(firstWaited.get());
  EXPECT_FALSE(isReady(secondWaited)) << "its condition still does not hold";
  second = true;
  signal.notify();
  io.poll();
  ASSERT_TRUE(isReady(secondWaited));
  EXPECT_TRUE(secondWaited.get());
}

TEST_F(ChangeSignalTest, ACancelledWaitEndsAtOnceAndALaterNotifyReachesNothing) {
  bool condition = false;
  boost::asio::cancellation_signal cancel;
  auto waited = waitFor(condition, 1h, cancel.slot());
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(isReady(waited));
  EXPECT_TRUE(endedCancelled(waited));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  condition = true;
  signal.notify();
  io.poll();
}

}  // namespace
}  // namespace foundation
