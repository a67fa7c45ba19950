#include "foundation/concurrency/deadline.hpp"

#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using test_support::endedCancelled;
using test_support::isReady;

class DeadlineTest : public ::testing::Test {
 protected:
  // Sleeps for `duration`, then gives 7; notes whether it started and whether it was unwound early.
  awaitable<int> work(Clock::Duration duration) {
    started = true;
    try {
      co_await clock.sleepFor(duration);
    } catch (...) {
      interrupted = true;
      throw;
    }
    co_return 7;
  }

  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  VirtualClock clock;
  const Clock::TimePoint start = clock.now();
  bool started = false;
  bool interrupted = false;
};

TEST_F(DeadlineTest, WhicheverEndsFirstWinsAndTheOtherIsCancelled) {
  struct Case {
    Clock::Duration operation;
    Clock::Duration timeout;
    bool operationWins;
  };
  for (const Case& c : {Case{10s, 300s, true}, Case{1h, 300s, false}}) {
    interrupted = false;
    const Clock::TimePoint callTime = clock.now();
    auto result = boost::asio::co_spawn(io, withTimeout(clock, c.timeout, work(c.operation)), boost::asio::use_future);
    io.poll();
    EXPECT_EQ(clock.pendingSleeperCount(), 2u);

    const Clock::Duration firstEnd = std::min(c.operation, c.timeout);
    clock.advance(firstEnd - 1ms);
    io.poll();
    EXPECT_FALSE(isReady(result));
    clock.advance(1ms);
    io.poll();
    ASSERT_TRUE(isReady(result));
    const DeadlineResult<int> expected =
        c.operationWins ? DeadlineResult<int>(7) : std::unexpected(DeadlineExceeded{callTime + c.timeout});
    EXPECT_EQ(result.get(), expected);
    EXPECT_EQ(clock.pendingSleeperCount(), 0u);
    EXPECT_EQ(interrupted, !c.operationWins);
  }
}

TEST_F(DeadlineTest, FailureOfTheOperationPassesThrough) {
  auto failing = []() -> awaitable<int> {
    throw std::runtime_error("peer closed the pipe");
    co_return 0;
  };
  auto result = boost::asio::co_spawn(io, withTimeout(clock, 300s, failing()), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(result));
  EXPECT_THROW(result.get(), std::runtime_error);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(DeadlineTest, PassedDeadlineFailsWithoutStartingTheOperation) {
  clock.advance(1s);
  auto result = boost::asio::co_spawn(io, withDeadline(clock, start, work(1s)), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(result));
  EXPECT_EQ(result.get(), std::unexpected(DeadlineExceeded{start}));
  EXPECT_FALSE(started);
}

TEST_F(DeadlineTest, CancellingTheCallerIsNotADeadline) {
  boost::asio::cancellation_signal cancel;
  auto result = boost::asio::co_spawn(io, withTimeout(clock, 300s, work(1h)),
                                      boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(isReady(result));
  EXPECT_TRUE(endedCancelled(result));
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

class Mailbox : public Actor {
 public:
  Mailbox(const boost::asio::any_io_executor& executor, Clock& clock) : Actor(executor), clock_(clock) {}

  // Waits for a message that never comes in these tests.
  awaitable<void> awaitMessage() {
    return onStrand([this]() -> awaitable<void> {
      ++waiting_;
      co_await clock_.sleepFor(24h);
    });
  }
  awaitable<int> waitingCount() {
    return onStrand([this]() -> awaitable<int> { co_return waiting_; });
  }

 private:
  Clock& clock_;
  int waiting_ = 0;
};

TEST_F(DeadlineTest, DeadlineCancelsAnActorCallAndTheActorCarriesOn) {
  Mailbox mailbox(io.get_executor(), clock);
  auto result = boost::asio::co_spawn(io, withTimeout(clock, 5s, mailbox.awaitMessage()), boost::asio::use_future);
  io.poll();
  clock.advance(5s);
  io.poll();
  ASSERT_TRUE(isReady(result));
  EXPECT_EQ(result.get(), std::unexpected(DeadlineExceeded{start + 5s}));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);

  auto count = boost::asio::co_spawn(io, mailbox.waitingCount(), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(count));
  EXPECT_EQ(count.get(), 1);
}

}  // namespace
}  // namespace foundation
