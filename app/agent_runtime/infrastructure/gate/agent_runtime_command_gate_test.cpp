#include "app/agent_runtime/infrastructure/gate/agent_runtime_command_gate.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Admission = AgentRuntimeCommandGate::Admission;
using CommandGateFailure = AgentRuntimeCommandGateFailure;

// One caller of acquire: its outcome once it has one, and the signal that cancels it.
struct Requester {
  boost::asio::cancellation_signal cancellation;
  std::optional<Admission> outcome;
  bool threw = false;

  bool waiting() const { return !outcome && !threw; }
  void cancel() { cancellation.emit(boost::asio::cancellation_type::terminal); }
};

class CommandGate : public ::testing::Test {
 protected:
  // Waiters left at the end hold their gate; the reset lets both go.
  void TearDown() override {
    for (const auto& gate : gates_) cancelAllWaiters(*gate);
  }

  std::shared_ptr<AgentRuntimeCommandGate> makeGate(std::int64_t slots, std::int64_t places) {
    return gates_.emplace_back(AgentRuntimeCommandGate::create(io_.get_executor(), clock_, slots, places));
  }

  AgentRuntimeCommandGate::Deadline in(foundation::Clock::Duration duration) const {
    return clock_.continuousNow() + duration;
  }

  // Starts an acquire and runs everything that is ready.
  Requester& startAcquire(AgentRuntimeCommandGate& gate, AgentRuntimeCommandGate::Deadline deadline) {
    Requester& requester = requesters_.emplace_back();
    boost::asio::co_spawn(io_, gate.acquire(deadline),
                          boost::asio::bind_cancellation_slot(requester.cancellation.slot(),
                                                              [&requester](std::exception_ptr error, Admission outcome) {
                                                                if (error) {
                                                                  requester.threw = true;
                                                                } else {
                                                                  requester.outcome = outcome;
                                                                }
                                                              }));
    io_.poll();
    return requester;
  }
  Requester& startAcquire(AgentRuntimeCommandGate& gate) { return startAcquire(gate, in(30s)); }

  void release(AgentRuntimeCommandGate& gate) { run(gate.release()); }
  void cancelAllWaiters(AgentRuntimeCommandGate& gate) { run(gate.cancelAllWaiters()); }

  void run(boost::asio::awaitable<void> operation) {
    foundation::spawnTask(io_, std::move(operation), "gate operation");
    io_.poll();
  }

  // Takes all slots, so that the next acquire has to wait.
  void fill(AgentRuntimeCommandGate& gate) {
    for (std::int64_t slot = 0; slot < gate.maximumInFlight(); ++slot) {
      ASSERT_EQ(startAcquire(gate).outcome, Admission());
    }
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  foundation::VirtualClock clock_;
  std::list<Requester> requesters_;  // stable addresses for the completion handlers
  std::vector<std::shared_ptr<AgentRuntimeCommandGate>> gates_;
};

const std::optional<Admission> admitted{Admission()};
const std::optional<Admission> queueFull128{std::unexpected(CommandGateFailure::queueFull(128))};
const std::optional<Admission> deadlineExceeded{std::unexpected(CommandGateFailure::deadlineExceededBeforeSend())};
const std::optional<Admission> cancelledBeforeSend{std::unexpected(CommandGateFailure::cancelledBeforeSend())};

TEST_F(CommandGate, AdmitsUpToItsSlotsQueuesUpToItsPlacesAndRefusesTheNextAtOnce) {
  auto gate = makeGate(32, 128);
  fill(*gate);
  std::vector<Requester*> queued;
  for (int place = 0; place < 128; ++place) queued.push_back(&startAcquire(*gate));
  for (const Requester* waiter : queued) EXPECT_TRUE(waiter->waiting());

  EXPECT_EQ(startAcquire(*gate).outcome, queueFull128);
  for (const Requester* waiter : queued) EXPECT_TRUE(waiter->waiting()) << "a refusal disturbs no waiter";
}

TEST_F(CommandGate, HandsAReleasedSlotStraightToTheOldestWaiter) {
  auto gate = makeGate(2, 4);
  fill(*gate);
  Requester& first = startAcquire(*gate);
  Requester& second = startAcquire(*gate);
  Requester& third = startAcquire(*gate);

  release(*gate);
  EXPECT_EQ(first.outcome, admitted);
  EXPECT_TRUE(second.waiting());
  EXPECT_TRUE(third.waiting());
  // The slot passed over without being freed: a newcomer still queues, behind the others.
  Requester& newcomer = startAcquire(*gate);
  EXPECT_TRUE(newcomer.waiting());

  release(*gate);
  EXPECT_EQ(second.outcome, admitted);
  EXPECT_TRUE(third.waiting());
  release(*gate);
  EXPECT_EQ(third.outcome, admitted);
  release(*gate);
  EXPECT_EQ(newcomer.outcome, admitted);
}

TEST_F(CommandGate, AWaiterWhoseDeadlinePassesLeavesAndTheOneBehindMovesUp) {
  auto gate = makeGate(1, 3);
  fill(*gate);
  Requester& early = startAcquire(*gate, in(10s));
  Requester& late = startAcquire(*gate, in(60s));

  clock_.advance(9s, [&] { io_.poll(); });
  EXPECT_TRUE(early.waiting()) << "a waiter keeps its place until its deadline";
  clock_.advance(1s, [&] { io_.poll(); });
  EXPECT_EQ(early.outcome, deadlineExceeded);
  EXPECT_TRUE(late.waiting());

  release(*gate);
  EXPECT_EQ(late.outcome, admitted);
  // The expired waiter's place is free again: two newcomers queue.
  EXPECT_TRUE(startAcquire(*gate).waiting());
  EXPECT_TRUE(startAcquire(*gate).waiting());
}

TEST_F(CommandGate, AServedWaiterIsNotExpiredLater) {
  auto gate = makeGate(1, 1);
  fill(*gate);
  Requester& waiter = startAcquire(*gate, in(10s));
  release(*gate);
  ASSERT_EQ(waiter.outcome, admitted);

  clock_.advance(1h, [&] { io_.poll(); });
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u) << "serving the waiter cancelled its deadline task";
  // The served waiter holds the slot: the next one waits.
  EXPECT_TRUE(startAcquire(*gate).waiting());
}

TEST_F(CommandGate, MeasuresDeadlinesOnTheClockThatCountsMachineSleep) {
  auto gate = makeGate(1, 2);
  fill(*gate);
  const auto deadline = in(30s);
  Requester& waiter = startAcquire(*gate, deadline);

  clock_.simulateMachineSleep(40s);
  EXPECT_EQ(startAcquire(*gate, deadline).outcome, deadlineExceeded) << "the deadline passed during the sleep";
  // The waiter's timer runs on the clock that stopped, and finds the deadline passed when it fires.
  clock_.advance(30s, [&] { io_.poll(); });
  EXPECT_EQ(waiter.outcome, deadlineExceeded);
}

TEST_F(CommandGate, FailsAtOnceWhenTheDeadlineHasPassedEvenWithAFreeSlot) {
  const struct {
    const char* name;
    foundation::Clock::Duration fromNow;
  } cases[] = {{"deadline equal to now", 0s}, {"deadline in the past", -1ms}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto gate = makeGate(1, 1);
    EXPECT_EQ(startAcquire(*gate, in(testCase.fromNow)).outcome, deadlineExceeded);
    // It took nothing: the one slot is still free.
    EXPECT_EQ(startAcquire(*gate).outcome, admitted);
  }
}

TEST_F(CommandGate, FailsACallerThatIsAlreadyCancelledEvenWithAFreeSlot) {
  auto gate = makeGate(1, 1);
  foundation::OneShot<int> never;
  boost::asio::cancellation_signal cancellation;
  std::optional<Admission> outcome;
  auto caller = [&]() -> boost::asio::awaitable<void> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    try {
      co_await never.wait();
    } catch (const boost::system::system_error&) {
    }
    outcome = co_await gate->acquire(in(30s));
  };
  foundation::spawnTask(io_, caller(), "gate caller", cancellation.slot());
  io_.poll();
  cancellation.emit(boost::asio::cancellation_type::terminal);
  io_.poll();

  EXPECT_EQ(outcome, cancelledBeforeSend);
  EXPECT_EQ(startAcquire(*gate).outcome, admitted) << "the cancelled caller took no slot";
}

TEST_F(CommandGate, CancellingAWaiterFreesItsPlace) {
  auto gate = makeGate(1, 1);
  fill(*gate);
  Requester& waiter = startAcquire(*gate);
  EXPECT_EQ(startAcquire(*gate).outcome, std::optional<Admission>(std::unexpected(CommandGateFailure::queueFull(1))));

  waiter.cancel();
  io_.poll();
  EXPECT_EQ(waiter.outcome, cancelledBeforeSend);
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u) << "its deadline task ended with it";

  Requester& newcomer = startAcquire(*gate);
  EXPECT_TRUE(newcomer.waiting()) << "the freed place takes a new waiter";
  release(*gate);
  EXPECT_EQ(newcomer.outcome, admitted);
}

TEST_F(CommandGate, AReleaseWithoutAHeldSlotIsIgnored) {
  auto gate = makeGate(1, 1);
  release(*gate);
  fill(*gate);
  EXPECT_TRUE(startAcquire(*gate).waiting()) << "the count did not go below 0";
}

TEST_F(CommandGate, AResetFailsEveryWaiterAndFreesEverySlot) {
  auto gate = makeGate(2, 3);
  fill(*gate);
  Requester& first = startAcquire(*gate);
  Requester& second = startAcquire(*gate);

  cancelAllWaiters(*gate);
  EXPECT_EQ(first.outcome, cancelledBeforeSend);
  EXPECT_EQ(second.outcome, cancelledBeforeSend);
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u) << "the deadline tasks ended";

  // The two requests admitted before the reset still run, yet two new ones get slots at once.
  fill(*gate);
  Requester& waiter = startAcquire(*gate);
  EXPECT_TRUE(waiter.waiting());
  // A late release of a request from before the reset serves the waiter, as any release does.
  release(*gate);
  EXPECT_EQ(waiter.outcome, admitted);
  // The remaining releases (one from before the reset, three since) end at a count of 0, not below.
  for (int i = 0; i < 4; ++i) release(*gate);
  fill(*gate);
  EXPECT_TRUE(startAcquire(*gate).waiting());
}

TEST(CommandGateDeathTest, StopsTheProcessForLimitsBelowOne) {
  const struct {
    std::int64_t slots;
    std::int64_t places;
    const char* message;
  } cases[] = {{0, 128, "slot count"}, {32, 0, "waiting place count"}, {-1, 1, "slot count"}};
  for (const auto& testCase : cases) {
    boost::asio::io_context io;
    foundation::VirtualClock clock;
    EXPECT_DEATH(AgentRuntimeCommandGate::create(io.get_executor(), clock, testCase.slots, testCase.places),
                 testCase.message);
  }
}

}  // namespace
}  // namespace wayfern
