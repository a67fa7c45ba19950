#include "foundation/concurrency/parked_waiter.hpp"

#include "foundation/concurrency/test_support.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace foundation {
namespace {

using test_support::endedCancelled;
using test_support::isReady;

// The shape every user has: a buffer, an end, and the one consumer parked while both are empty.
struct WaiterMailbox {
  std::mutex mutex;
  std::deque<int> buffered;
  bool ended = false;
  ParkedWaiter<int> consumer;

  void put(int value) {
    std::unique_lock lock(mutex);
    if (!consumer.isParked()) {
      buffered.push_back(value);
      return;
    }
    auto wakeUp = consumer.handOver(value);
    lock.unlock();
    std::move(wakeUp).run();
  }

  void end() {
    std::unique_lock lock(mutex);
    ended = true;
    auto wakeUp = consumer.wake();
    lock.unlock();
    std::move(wakeUp).run();
  }

  // What the waiter itself gives: the value handed over, or nothing.
  boost::asio::awaitable<std::optional<int>> waitOnce() {
    co_await consumer.park(mutex, [this] { return buffered.empty() && !ended; });
    std::lock_guard lock(mutex);
    co_return consumer.takeHandedOver();
  }

  bool isParked() {
    std::lock_guard lock(mutex);
    return consumer.isParked();
  }
  bool isWaiting() {
    std::lock_guard lock(mutex);
    return consumer.isWaiting();
  }
};

TEST(ParkedWaiter, GivesWhatWokeIt) {
  enum class Wake { handOver, wakeWithout, alreadyBuffered, alreadyEnded };
  const struct {
    Wake how;
    std::optional<int> expected;
  } cases[] = {{Wake::handOver, 7}, {Wake::wakeWithout, std::nullopt}, {Wake::alreadyBuffered, std::nullopt},
               {Wake::alreadyEnded, std::nullopt}};
  for (const auto& c : cases) {
    boost::asio::io_context io;
    WaiterMailbox mailbox;
    if (c.how == Wake::alreadyBuffered) mailbox.buffered.push_back(1);
    if (c.how == Wake::alreadyEnded) mailbox.ended = true;
    auto waited = boost::asio::co_spawn(io, mailbox.waitOnce(), boost::asio::use_future);
    io.poll();
    const bool parks = c.how == Wake::handOver || c.how == Wake::wakeWithout;
    EXPECT_EQ(isReady(waited), !parks) << static_cast<int>(c.how);
    if (c.how == Wake::handOver) mailbox.put(7);
    if (c.how == Wake::wakeWithout) mailbox.end();
    io.poll();
    ASSERT_TRUE(isReady(waited)) << static_cast<int>(c.how);
    EXPECT_EQ(waited.get(), c.expected) << static_cast<int>(c.how);
    EXPECT_FALSE(mailbox.isWaiting());
  }
}

TEST(ParkedWaiter, IsResumedThroughItsExecutorNeverInline) {
  boost::asio::io_context io;
  WaiterMailbox mailbox;
  auto waited = boost::asio::co_spawn(io, mailbox.waitOnce(), boost::asio::use_future);
  io.poll();
  EXPECT_TRUE(mailbox.isParked());
  mailbox.put(3);
  // Woken but not yet running: still waiting, no longer parked, so a second value is buffered.
  EXPECT_FALSE(isReady(waited));
  EXPECT_FALSE(mailbox.isParked());
  EXPECT_TRUE(mailbox.isWaiting());
  mailbox.put(4);
  EXPECT_EQ(mailbox.buffered, std::deque<int>{4});
  io.poll();
  EXPECT_EQ(waited.get(), 3);
  EXPECT_FALSE(mailbox.isWaiting());
}

TEST(ParkedWaiter, CancellationEndsTheWaitAndALaterWaitCarriesOn) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  WaiterMailbox mailbox;
  boost::asio::cancellation_signal cancel;
  auto abandoned = boost::asio::co_spawn(
      io, mailbox.waitOnce(), boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_TRUE(endedCancelled(abandoned));
  EXPECT_FALSE(mailbox.isWaiting());

  auto next = boost::asio::co_spawn(io, mailbox.waitOnce(), boost::asio::use_future);
  io.poll();
  mailbox.put(5);
  io.poll();
  EXPECT_EQ(next.get(), 5);
}

// A value handed over wins over a cancellation that follows it, and a wake-up dropped without running
// still resumes the waiter as it is destroyed (under the lock: it only posts).
TEST(ParkedWaiter, AValueHandedOverArrivesWhateverFollows) {
  for (const bool dropTheWakeUp : {false, true}) {
    boost::asio::io_context io;
    WaiterMailbox mailbox;
    boost::asio::cancellation_signal cancel;
    auto waited = boost::asio::co_spawn(io, mailbox.waitOnce(),
                                        boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
    io.poll();
    if (dropTheWakeUp) {
      std::lock_guard lock(mailbox.mutex);
      (void)mailbox.consumer.handOver(9);
    } else {
      mailbox.put(9);
    }
    cancel.emit(boost::asio::cancellation_type::terminal);
    io.poll();
    EXPECT_EQ(waited.get(), 9) << dropTheWakeUp;
  }
}

TEST(ParkedWaiter, AProducerOnAnotherThreadResumesItOnItsOwnThread) {
  boost::asio::io_context io;
  WaiterMailbox mailbox;
  std::thread::id resumedOn;
  auto waiter = [&]() -> boost::asio::awaitable<std::optional<int>> {
    auto value = co_await mailbox.waitOnce();
    resumedOn = std::this_thread::get_id();
    co_return value;
  };
  auto waited = boost::asio::co_spawn(io, waiter(), boost::asio::use_future);
  io.poll();
  std::thread producer([&] { mailbox.put(11); });
  producer.join();
  io.run();
  EXPECT_EQ(waited.get(), 11);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(ParkedWaiterDeathTest, HandingOverWithNobodyParkedIsAContractViolation) {
  WaiterMailbox mailbox;
  EXPECT_DEATH(
      {
        std::lock_guard lock(mailbox.mutex);
        (void)mailbox.consumer.handOver(1);
      },
      "no coroutine parked");
}

}  // namespace
}  // namespace foundation
