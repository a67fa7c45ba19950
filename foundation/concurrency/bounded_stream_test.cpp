#include "foundation/concurrency/bounded_stream.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using boost::asio::awaitable;
using test_support::endedCancelled;
using test_support::isReady;

awaitable<std::vector<int>> drain(BoundedStream<int>& stream) {
  std::vector<int> received;
  while (auto value = co_await stream.next()) received.push_back(*value);
  co_return received;
}

TEST(BoundedStream, PolicyDecidesWhatAnUnreadBufferKeeps) {
  struct Case {
    const char* name;
    StreamBuffering buffering;
    int expectedDrops;
    std::vector<int> expectedReceived;
  };
  for (const Case& c : {Case{"all", StreamBuffering::all(), 0, {1, 2, 3, 4, 5}},
                        Case{"newest 2", StreamBuffering::newest(2), 3, {4, 5}},
                        Case{"newest only", StreamBuffering::newestOnly(), 4, {5}}}) {
    boost::asio::io_context io;
    BoundedStream<int> stream(c.buffering);
    int drops = 0;
    for (int value = 1; value <= 5; ++value) {
      const YieldResult result = stream.yield(value);
      EXPECT_NE(result, YieldResult::streamFinished) << c.name;
      if (result == YieldResult::droppedOldest) ++drops;
    }
    stream.finish();
    EXPECT_EQ(stream.yield(6), YieldResult::streamFinished) << c.name;

    auto received = boost::asio::co_spawn(io, drain(stream), boost::asio::use_future);
    io.poll();
    ASSERT_TRUE(isReady(received)) << c.name;
    EXPECT_EQ(drops, c.expectedDrops) << c.name;
    EXPECT_EQ(received.get(), c.expectedReceived) << c.name;
  }
}

TEST(BoundedStream, WaitingConsumerKeepsTheValueItWasWokenFor) {
  boost::asio::io_context io;
  BoundedStream<int> stream(StreamBuffering::newestOnly());
  auto received = boost::asio::co_spawn(io, drain(stream), boost::asio::use_future);
  io.poll();

  // The consumer has not run again between these: 1 is its own, 2 is buffered, 3 replaces 2.
  EXPECT_EQ(stream.yield(1), YieldResult::enqueued);
  EXPECT_EQ(stream.yield(2), YieldResult::enqueued);
  EXPECT_EQ(stream.yield(3), YieldResult::droppedOldest);
  io.poll();
  stream.finish();
  io.poll();
  ASSERT_TRUE(isReady(received));
  EXPECT_EQ(received.get(), (std::vector<int>{1, 3}));
}

TEST(BoundedStream, FinishEndsAWaitingConsumer) {
  boost::asio::io_context io;
  BoundedStream<int> stream(StreamBuffering::all());
  auto next = boost::asio::co_spawn(io, stream.next(), boost::asio::use_future);
  io.poll();
  EXPECT_FALSE(isReady(next));
  stream.finish();
  io.poll();
  ASSERT_TRUE(isReady(next));
  EXPECT_EQ(next.get(), std::nullopt);
}

TEST(BoundedStream, CancelledConsumerLosesNothing) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  BoundedStream<int> stream(StreamBuffering::newest(4));
  boost::asio::cancellation_signal cancel;
  auto abandoned = boost::asio::co_spawn(io, stream.next(),
                                         boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  EXPECT_TRUE(endedCancelled(abandoned));

  stream.yield(1);
  stream.yield(2);
  stream.finish();
  auto received = boost::asio::co_spawn(io, drain(stream), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(received));
  EXPECT_EQ(received.get(), (std::vector<int>{1, 2}));
}

TEST(BoundedStream, ProducersOnOtherThreadsKeepTheirOwnOrder) {
  constexpr int producers = 4;
  constexpr int valuesEach = 2000;
  boost::asio::io_context io;
  BoundedStream<int> stream(StreamBuffering::all());
  auto received = boost::asio::co_spawn(io, drain(stream), boost::asio::use_future);

  std::vector<std::thread> threads;
  for (int producer = 0; producer < producers; ++producer) {
    threads.emplace_back([&stream, producer] {
      for (int i = 0; i < valuesEach; ++i) stream.yield(producer * valuesEach + i);
    });
  }
  std::thread finisher([&] {
    for (auto& thread : threads) thread.join();
    stream.finish();
  });
  io.run();  // returns when the consumer has drained the finished stream
  finisher.join();

  std::vector<int> lastSeen(producers, -1);
  const std::vector<int> values = received.get();
  EXPECT_EQ(values.size(), static_cast<std::size_t>(producers * valuesEach));
  for (const int value : values) {
    const int producer = value / valuesEach;
    EXPECT_GT(value, lastSeen[producer]);
    lastSeen[producer] = value;
  }
}

// The consumer owns the stream it waits on, as an observation loop does: once its context is gone, the
// two must not keep each other alive.
awaitable<void> consumeOwnedStream(std::shared_ptr<BoundedStream<int>> stream) {
  while (const auto value = co_await stream->next()) {
  }
}

TEST(BoundedStream, AConsumerParkedOnItsOwnStreamGoesWithItsContext) {
  enum class Executor { context, strand };
  for (const Executor executor : {Executor::context, Executor::strand}) {
    std::weak_ptr<BoundedStream<int>> watched;
    {
      boost::asio::io_context io;
      auto stream = std::make_shared<BoundedStream<int>>(StreamBuffering::all());
      watched = stream;
      const boost::asio::any_io_executor where =
          executor == Executor::strand ? boost::asio::any_io_executor(boost::asio::make_strand(io)) : io.get_executor();
      foundation::spawnTask(where, consumeOwnedStream(std::move(stream)), "consume owned stream");
      io.poll();
      ASSERT_FALSE(watched.expired()) << "the consumer is parked";
      io.stop();
    }
    EXPECT_TRUE(watched.expired()) << "stream and consumer leak, executor " << static_cast<int>(executor);
  }
}

}  // namespace
}  // namespace foundation
