#include "foundation/concurrency/blocking_executor.hpp"

#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using boost::asio::awaitable;

TEST(BlockingExecutor, ACallThatBlocksLeavesTheCallersStrandFreeAndGivesItsValueThere) {
  boost::asio::io_context io;
  BlockingExecutor blocking(1);
  auto strand = boost::asio::make_strand(io);
  std::promise<void> released;
  auto release = released.get_future().share();
  const auto ioThread = std::this_thread::get_id();

  // The call waits for work that only the strand can do: it ends only if the strand stays free.
  auto blocked = boost::asio::co_spawn(
      strand,
      [&]() -> awaitable<std::pair<std::string, bool>> {
        auto call = blocking.run([release, ioThread] {
          if (release.wait_for(kWaitLimit) != std::future_status::ready) throw std::runtime_error("the strand was held");
          return std::pair(std::string("hashed"), std::this_thread::get_id() != ioThread);
        });
        auto value = co_await std::move(call);
        co_return std::pair(value.first, value.second && strand.running_in_this_thread());
      },
      boost::asio::use_future);
  auto releasing = boost::asio::co_spawn(
      strand,
      [&]() -> awaitable<void> {
        released.set_value();
        co_return;
      },
      boost::asio::use_future);
  io.run();
  releasing.get();
  EXPECT_EQ(blocked.get(), std::pair(std::string("hashed"), true));
}

TEST(BlockingExecutor, AnExceptionReachesTheCallerAndVoidCallsRun) {
  boost::asio::io_context io;
  BlockingExecutor blocking;
  int calls = 0;
  auto failed = boost::asio::co_spawn(io, blocking.run([]() -> int { throw std::runtime_error("unreadable"); }),
                                      boost::asio::use_future);
  auto ran = boost::asio::co_spawn(io, blocking.run([&calls] { ++calls; }), boost::asio::use_future);
  io.run();
  EXPECT_THROW(
      {
        try {
          failed.get();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "unreadable");
          throw;
        }
      },
      std::runtime_error);
  ran.get();
  EXPECT_EQ(calls, 1);
}

TEST(BlockingExecutor, CancellingTheCallerDoesNotCutTheCallShort) {
  boost::asio::io_context io;
  BlockingExecutor blocking(1);
  std::promise<void> released;
  auto release = released.get_future().share();
  boost::asio::cancellation_signal cancel;
  auto outcome = boost::asio::co_spawn(io, blocking.run([release] {
    (void)release.wait_for(kWaitLimit);
    return 7;
  }),
                                       boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_FALSE(test_support::isReady(outcome));
  released.set_value();
  io.run();
  EXPECT_EQ(outcome.get(), 7);
}

// Callers cancelled at any moment, even as their calls end, unwind without touching freed memory.
TEST(BlockingExecutor, CallersCancelledAsTheirCallsEndUnwindCleanly) {
  boost::asio::thread_pool callers(2);
  BlockingExecutor blocking(2);
  for (int round = 0; round < 1000; ++round) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    OwnedTask<void> task(boost::asio::make_strand(callers),
                         [](BlockingExecutor& pool, std::shared_ptr<std::atomic<int>> count) -> awaitable<void> {
                           for (;;) {
                             auto call = pool.run([count] { count->fetch_add(1); });
                             co_await std::move(call);
                           }
                         }(blocking, calls));
    while (calls->load() < round % 5) std::this_thread::yield();
    task.cancel();
    auto ended = boost::asio::co_spawn(callers, task.join(), boost::asio::use_future);
    ASSERT_EQ(ended.wait_for(60s), std::future_status::ready) << "round " << round;
    EXPECT_FALSE(ended.get().has_value());
  }
  callers.join();
}

// A caller may end its context as soon as its call has returned (a process of its own, say): the pool keeps
// nothing of that context once it has handed the value back, whether the caller runs on the context
// itself or on a strand of it (an actor's), whose copies refer to the context as they end.
TEST(BlockingExecutor, AContextEndedAsSoonAsItsCallReturnsIsNotTouchedAfter) {
  enum class Caller { onTheContext, onAStrandOfIt, onAnActorsStrand };
  BlockingExecutor blocking(2);
  std::vector<std::thread> callers;
  for (int caller = 0; caller < 6; ++caller) {
    callers.emplace_back([&blocking, kind = static_cast<Caller>(caller % 3)] {
      for (int round = 0; round < 200; ++round) {
        auto io = std::make_unique<boost::asio::io_context>();
        std::optional<int> value;
        auto handOver = [&value](std::exception_ptr, int returned) { value = returned; };
        switch (kind) {
          case Caller::onTheContext:
            boost::asio::co_spawn(*io, blocking.run([round] { return round; }), handOver);
            break;
          case Caller::onAStrandOfIt:
            boost::asio::co_spawn(boost::asio::make_strand(*io), blocking.run([round] { return round; }), handOver);
            break;
          case Caller::onAnActorsStrand:
            boost::asio::co_spawn(boost::asio::make_strand(boost::asio::any_io_executor(io->get_executor())),
                                  blocking.run([round] { return round; }), handOver);
            break;
        }
        while (!value) io->run_one();
        EXPECT_EQ(*value, round);
        io.reset();
      }
    });
  }
  for (auto& caller : callers) caller.join();
}

}  // namespace
}  // namespace foundation
