#include "app/agent_runtime/client/macos_vaded_client_event_queue.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/test_support.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using foundation::test_support::isReady;
using NextResult = MacOSVadedClientEventQueue::NextResult;

VadedClientEvent numbered(std::int64_t number) {
  return VadedClientEvent::notification("test/n", VadedJSONValue(number));
}

const VadedClientFailure endFailure =
    VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed());

// Waits, on real time but bounded, until another thread has reached the observed state.
template <typename Condition>
void awaitState(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!condition()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other thread never got there";
    std::this_thread::yield();
  }
}

class ClientEventQueue : public ::testing::Test {
 protected:
  std::future<NextResult> startNext(MacOSVadedClientEventQueue& queue) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), queue.next());
    io_.poll();
    return future;
  }
  std::future<NextResult> startCancellableNext(MacOSVadedClientEventQueue& queue,
                                               boost::asio::cancellation_signal& signal) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), queue.next(), signal.slot());
    io_.poll();
    return future;
  }
  NextResult next(MacOSVadedClientEventQueue& queue) {
    auto future = startNext(queue);
    EXPECT_TRUE(isReady(future)) << "next() waits";
    return future.get();
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
};

TEST_F(ClientEventQueue, DeliversInSendOrderAndHandsOverToAWaitingConsumer) {
  MacOSVadedClientEventQueue queue(3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.send(numbered(i)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(queue), numbered(i));

  auto waiting = startNext(queue);
  EXPECT_FALSE(isReady(waiting));
  EXPECT_TRUE(queue.send(numbered(7)));
  io_.poll();
  ASSERT_TRUE(isReady(waiting));
  EXPECT_EQ(waiting.get(), numbered(7));
  // Handed over past the buffer: all of it is still free.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.send(numbered(i)));
  EXPECT_FALSE(queue.isProducerWaiting());
}

TEST_F(ClientEventQueue, AFullQueueHoldsTheProducerUntilTheConsumerTakesAnEvent) {
  constexpr int capacity = 20'000;
  MacOSVadedClientEventQueue queue(capacity);
  std::atomic<int> accepted = 0;
  std::thread producer([&] {
    for (int i = 0; i <= capacity; ++i) {
      if (queue.send(numbered(i))) ++accepted;
    }
  });
  awaitState([&] { return queue.isProducerWaiting(); });
  EXPECT_EQ(accepted.load(), capacity);

  EXPECT_EQ(next(queue), numbered(0));
  producer.join();
  EXPECT_EQ(accepted.load(), capacity + 1);
  EXPECT_FALSE(queue.isProducerWaiting());
  for (int i = 1; i <= capacity; ++i) ASSERT_EQ(next(queue), numbered(i));
}

TEST_F(ClientEventQueue, ABatchTakesWhatIsBufferedInOrderOrWaitsForTheFirstEvent) {
  MacOSVadedClientEventQueue queue(4);
  auto takeBatch = [&](std::int64_t maximum) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), queue.nextBatch(maximum));
    io_.poll();
    return future;
  };
  using Events = std::vector<VadedClientEvent>;
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(queue.send(numbered(i)));
  // The full queue's producer goes on once a batch made room.
  std::thread producer([&] { EXPECT_TRUE(queue.send(numbered(5))); });
  awaitState([&] { return queue.isProducerWaiting(); });
  auto first = takeBatch(3);
  ASSERT_TRUE(isReady(first));
  EXPECT_EQ(first.get(), (Events{numbered(1), numbered(2), numbered(3)}));
  producer.join();
  auto rest = takeBatch(64);
  ASSERT_TRUE(isReady(rest));
  EXPECT_EQ(rest.get(), (Events{numbered(4), numbered(5)}));

  auto waiting = takeBatch(64);
  EXPECT_FALSE(isReady(waiting)) << "an empty queue makes the batch wait";
  ASSERT_TRUE(queue.send(numbered(6)));
  io_.poll();
  ASSERT_TRUE(isReady(waiting));
  EXPECT_EQ(waiting.get(), Events{numbered(6)});

  ASSERT_TRUE(queue.send(numbered(7)));
  queue.finish(endFailure);
  auto last = takeBatch(64);
  ASSERT_TRUE(isReady(last));
  EXPECT_EQ(last.get(), Events{numbered(7)}) << "what it held comes before the end";
  auto ended = takeBatch(64);
  ASSERT_TRUE(isReady(ended));
  EXPECT_EQ(ended.get().error(), endFailure);
}

TEST_F(ClientEventQueue, DeliversWhatItHoldsBeforeReportingItsEndForever) {
  MacOSVadedClientEventQueue queue(5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.send(numbered(i)));
  queue.finish(endFailure);
  queue.finish(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown()));  // the first end stays
  queue.finish(std::nullopt);
  EXPECT_FALSE(queue.send(numbered(9)));

  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(queue), numbered(i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(queue), NextResult(std::unexpected(endFailure)));

  MacOSVadedClientEventQueue normal(1);
  normal.finish(std::nullopt);
  EXPECT_EQ(next(normal), NextResult(std::nullopt));
  EXPECT_EQ(next(normal), NextResult(std::nullopt));
}

TEST_F(ClientEventQueue, TheEndReachesAWaitingConsumerAndAWaitingProducerAtOnce) {
  for (const std::optional<VadedClientFailure>& failure :
       {std::optional(endFailure), std::optional<VadedClientFailure>()}) {
    MacOSVadedClientEventQueue queue(1);
    auto waiting = startNext(queue);
    queue.finish(failure);
    io_.poll();
    ASSERT_TRUE(isReady(waiting));
    EXPECT_EQ(waiting.get(), failure ? NextResult(std::unexpected(*failure)) : NextResult(std::nullopt));
  }

  MacOSVadedClientEventQueue queue(1);
  ASSERT_TRUE(queue.send(numbered(0)));
  std::optional<bool> heldBack;
  std::thread producer([&] { heldBack = queue.send(numbered(1)); });
  awaitState([&] { return queue.isProducerWaiting(); });
  queue.finish(endFailure);
  producer.join();
  EXPECT_EQ(heldBack, false);
  EXPECT_EQ(next(queue), numbered(0));  // the event held back was dropped
  EXPECT_EQ(next(queue), NextResult(std::unexpected(endFailure)));
}

TEST_F(ClientEventQueue, ASecondWaitingConsumerIsRefusedAndTheFirstKeepsWaiting) {
  MacOSVadedClientEventQueue queue(2);
  auto first = startNext(queue);
  EXPECT_EQ(next(queue), NextResult(std::unexpected(VadedClientFailure::eventConsumerAlreadyWaiting())));
  EXPECT_FALSE(isReady(first));
  queue.send(numbered(1));
  io_.poll();
  ASSERT_TRUE(isReady(first));
  EXPECT_EQ(first.get(), numbered(1));
}

TEST_F(ClientEventQueue, CancellingAWaitingConsumerLosesNothing) {
  MacOSVadedClientEventQueue queue(2);
  boost::asio::cancellation_signal signal;
  auto cancelled = startCancellableNext(queue, signal);
  EXPECT_FALSE(isReady(cancelled));
  signal.emit(boost::asio::cancellation_type::terminal);
  io_.poll();
  ASSERT_TRUE(isReady(cancelled));
  EXPECT_EQ(cancelled.get(), NextResult(std::unexpected(VadedClientFailure::eventReceiveCancelled())));

  // The queue goes on: an event sent afterwards waits for the next consumer.
  queue.send(numbered(1));
  EXPECT_EQ(next(queue), numbered(1));
  auto again = startNext(queue);
  queue.send(numbered(2));
  io_.poll();
  EXPECT_EQ(again.get(), numbered(2));
}

TEST(ClientEventQueueDeathTest, ACapacityBelowOneStopsTheApplication) {
  EXPECT_DEATH(MacOSVadedClientEventQueue(0), "capacity must be at least 1");
  EXPECT_DEATH(MacOSVadedClientEventQueue(-1), "capacity must be at least 1");
}

}  // namespace
}  // namespace wayfern
