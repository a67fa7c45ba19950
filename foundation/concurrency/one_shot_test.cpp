#include "foundation/concurrency/one_shot.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using test_support::endedCancelled;
using test_support::isReady;

TEST(OneShot, DeliversTheFirstValueWhetherTheWaitStartsBeforeOrAfter) {
  for (const bool waitFirst : {true, false}) {
    boost::asio::io_context io;
    OneShot<std::string> reply;
    std::future<std::string> waited;
    if (waitFirst) {
      waited = boost::asio::co_spawn(io, reply.wait(), boost::asio::use_future);
      io.poll();
      EXPECT_FALSE(isReady(waited));
    }
    EXPECT_TRUE(reply.resume("first"));
    EXPECT_FALSE(reply.resume("second"));
    if (!waitFirst) waited = boost::asio::co_spawn(io, reply.wait(), boost::asio::use_future);
    io.poll();
    ASSERT_TRUE(isReady(waited)) << "waitFirst " << waitFirst;
    EXPECT_EQ(waited.get(), "first");
    EXPECT_FALSE(reply.resume("third"));
  }
}

TEST(OneShot, ExactlyOneOfManyThreadsDelivers) {
  boost::asio::io_context io;
  OneShot<int> reply;
  auto waited = boost::asio::co_spawn(io, reply.wait(), boost::asio::use_future);
  io.poll();

  std::atomic<int> delivered{0};
  std::atomic<int> winner{-1};
  std::vector<std::thread> callbacks;
  for (int i = 0; i < 8; ++i) {
    callbacks.emplace_back([&, i] {
      if (reply.resume(i)) {
        ++delivered;
        winner = i;
      }
    });
  }
  io.run();  // returns once the waiter has been resumed and finished
  for (auto& thread : callbacks) thread.join();

  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(waited.get(), winner);
}

// Resumed from another thread, the waiter's context may end as soon as the waiter has its value, whether
// it waits on the context itself or on a strand of it: the resuming thread keeps nothing of the context.
TEST(OneShot, AContextEndedAsSoonAsItsWaiterIsResumedFromAnotherThreadIsNotTouchedAfter) {
  std::vector<std::thread> waiters;
  for (int waiter = 0; waiter < 4; ++waiter) {
    waiters.emplace_back([onAStrand = waiter % 2 == 1] {
      for (int round = 0; round < 200; ++round) {
        auto io = std::make_unique<boost::asio::io_context>();
        OneShot<int> reply;
        std::optional<int> value;
        auto handOver = [&value](std::exception_ptr, int delivered) { value = delivered; };
        if (onAStrand) {
          boost::asio::co_spawn(boost::asio::make_strand(*io), reply.wait(), handOver);
        } else {
          boost::asio::co_spawn(*io, reply.wait(), handOver);
        }
        io->poll();
        std::thread resumer([&reply, round] { reply.resume(round); });
        while (!value) io->run_one();
        EXPECT_EQ(*value, round);
        io.reset();
        resumer.join();
      }
    });
  }
  for (auto& waiter : waiters) waiter.join();
}

TEST(OneShot, CancelledWaitLeavesTheValueForTheNextWait) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  OneShot<int> reply;
  boost::asio::cancellation_signal cancel;
  auto abandoned = boost::asio::co_spawn(io, reply.wait(),
                                         boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_TRUE(endedCancelled(abandoned));

  auto next = boost::asio::co_spawn(io, reply.wait(), boost::asio::use_future);
  io.poll();
  EXPECT_TRUE(reply.resume(7));
  io.poll();
  ASSERT_TRUE(isReady(next));
  EXPECT_EQ(next.get(), 7);
}

TEST(OneShot, SecondConcurrentWaitIsMisuse) {
  EXPECT_DEATH(
      {
        boost::asio::io_context io;
        OneShot<int> reply;
        foundation::spawnTask(io, reply.wait(), "wait");
        foundation::spawnTask(io, reply.wait(), "wait");
        io.poll();
      },
      "one waiter at a time");
}

}  // namespace
}  // namespace foundation
