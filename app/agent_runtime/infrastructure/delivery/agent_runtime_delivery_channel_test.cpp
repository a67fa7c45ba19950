#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using foundation::test_support::isReady;
using Channel = AgentRuntimeDeliveryChannel;
using DeliveryChannelFailure = AgentRuntimeDeliveryChannelFailure;
using DeliveryOutcome = AgentRuntimeDeliveryOutcome;
using NextResult = Channel::NextResult;
using BatchResult = Channel::BatchResult;

constexpr std::int64_t kBusCapacity = 20'000;

AgentRuntimeDelivery numbered(std::int64_t number) {
  return AgentRuntimeDelivery::notification("item/updated", VadedJSONValue(number));
}

std::vector<AgentRuntimeDelivery> numberedRange(std::int64_t first, std::int64_t count) {
  std::vector<AgentRuntimeDelivery> items;
  for (std::int64_t number = first; number < first + count; ++number) items.push_back(numbered(number));
  return items;
}

const NextResult plainEnd{std::optional<AgentRuntimeDelivery>()};

class DeliveryChannel : public ::testing::Test {
 protected:
  std::shared_ptr<Channel> makeChannel(std::int64_t capacity = kBusCapacity) {
    return Channel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                           AgentRuntimeDeliveryScope::runtime(), capacity);
  }

  template <typename T>
  T runToEnd(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    io_.poll();
    EXPECT_TRUE(isReady(future)) << "the operation waits";
    return future.get();
  }
  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    io_.poll();
    return future;
  }
  template <typename T>
  std::future<T> startCancellable(boost::asio::awaitable<T> operation, boost::asio::cancellation_signal& signal) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation), signal.slot());
    io_.poll();
    return future;
  }
  void cancel(boost::asio::cancellation_signal& signal) {
    signal.emit(boost::asio::cancellation_type::terminal);
    io_.poll();
  }

  DeliveryOutcome deliver(Channel& channel, AgentRuntimeDelivery item) {
    return runToEnd(channel.deliver(std::move(item)));
  }
  void deliverAll(Channel& channel, std::int64_t count) {
    for (std::int64_t number = 0; number < count; ++number)
      ASSERT_EQ(deliver(channel, numbered(number)), DeliveryOutcome::accepted);
  }
  void finish(Channel& channel, std::optional<DeliveryChannelFailure> failure) {
    runToEnd(channel.finish(std::move(failure)));
  }
  NextResult next(Channel& channel) { return runToEnd(channel.next()); }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
};

TEST_F(DeliveryChannel, GivesItemsInArrivalOrder) {
  auto channel = makeChannel();
  deliverAll(*channel, 3);
  for (std::int64_t number = 0; number < 3; ++number) EXPECT_EQ(next(*channel), NextResult(numbered(number)));
}

TEST_F(DeliveryChannel, CarriesEveryKindOfItemUnchanged) {
  const auto params = VadedJSONValue(foundation::JsonObject{{"threadId", "t-1"}, {"turnId", "u-1"}, {"itemId", "i-1"}});
  const auto identity =
      AgentRuntimeServerRequestIdentity::init(VadedRequestID::string("approval-1"), "item/commandExecution/requestApproval",
                                              params);
  ASSERT_TRUE(identity) << identity.error().plainText();
  const std::vector<AgentRuntimeDelivery> items = {
      numbered(1),
      AgentRuntimeDelivery::serverRequest(*identity, params),
      AgentRuntimeDelivery::routingFailure(AgentRuntimeRoutingFailure::invalidServerRequestResolvedNotification(), true),
  };
  auto channel = makeChannel();
  for (const auto& item : items) ASSERT_EQ(deliver(*channel, item), DeliveryOutcome::accepted);
  for (const auto& item : items) EXPECT_EQ(next(*channel), NextResult(item));
  EXPECT_EQ(items[1].kind(), AgentRuntimeDelivery::Case::serverRequest);
}

TEST_F(DeliveryChannel, OverflowsAtTheDeliveryAfterCapacityAndDiscardsTheBuffer) {
  auto channel = makeChannel();
  deliverAll(*channel, kBusCapacity - 1);
  EXPECT_EQ(deliver(*channel, numbered(-1)), DeliveryOutcome::accepted) << "the 20,000th buffered item still fits";

  EXPECT_EQ(deliver(*channel, numbered(-2)), DeliveryOutcome::overflowed);
  const NextResult overflowed(std::unexpected(DeliveryChannelFailure::overflow()));
  EXPECT_EQ(next(*channel), overflowed) << "the buffered items were discarded";
  EXPECT_EQ(deliver(*channel, numbered(-3)), DeliveryOutcome::channelFinished);
  EXPECT_EQ(next(*channel), overflowed);
}

TEST_F(DeliveryChannel, HandsAnItemToAWaitingReceiverPastTheBuffer) {
  auto channel = makeChannel(2);
  deliverAll(*channel, 2);
  EXPECT_TRUE(next(*channel).has_value());
  EXPECT_TRUE(next(*channel).has_value());

  auto waiting = start(channel->next());
  EXPECT_FALSE(isReady(waiting));
  EXPECT_EQ(deliver(*channel, numbered(7)), DeliveryOutcome::accepted);
  io_.poll();
  ASSERT_TRUE(isReady(waiting));
  EXPECT_EQ(waiting.get(), NextResult(numbered(7)));
  // The hand-off left the buffer empty: its whole capacity is free.
  EXPECT_EQ(deliver(*channel, numbered(8)), DeliveryOutcome::accepted);
  EXPECT_EQ(deliver(*channel, numbered(9)), DeliveryOutcome::accepted);
  EXPECT_EQ(deliver(*channel, numbered(10)), DeliveryOutcome::overflowed);
}

TEST_F(DeliveryChannel, TheFirstEndWinsAndEveryLaterReceiveReportsIt) {
  const VadedClientFailure clientFailure = VadedClientFailure::disconnected(VadedClientDisconnectReason::processExited(9));
  const struct {
    const char* name;
    std::optional<DeliveryChannelFailure> first;
    std::optional<DeliveryChannelFailure> second;
    NextResult expected;
  } cases[] = {
      {"subscriptionInvalidated, then runtimeStopped", DeliveryChannelFailure::subscriptionInvalidated(),
       DeliveryChannelFailure::runtimeStopped(), std::unexpected(DeliveryChannelFailure::subscriptionInvalidated())},
      {"transport, then a plain end", DeliveryChannelFailure::transport(clientFailure), std::nullopt,
       std::unexpected(DeliveryChannelFailure::transport(clientFailure))},
      {"a plain end, then runtimeStopped", std::nullopt, DeliveryChannelFailure::runtimeStopped(), plainEnd},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto channel = makeChannel();
    finish(*channel, testCase.first);
    finish(*channel, testCase.second);
    EXPECT_EQ(next(*channel), testCase.expected);
    EXPECT_EQ(next(*channel), testCase.expected);
    EXPECT_EQ(deliver(*channel, numbered(1)), DeliveryOutcome::channelFinished);
  }
}

TEST_F(DeliveryChannel, AnEndDiscardsBufferedItemsAlsoWhenPlain) {
  auto channel = makeChannel();
  deliverAll(*channel, 5);
  finish(*channel, std::nullopt);
  EXPECT_EQ(next(*channel), plainEnd);
}

TEST_F(DeliveryChannel, AnEndResumesTheWaitingReceiverWithItsFailure) {
  const struct {
    const char* name;
    std::optional<DeliveryChannelFailure> failure;
    NextResult expected;
  } cases[] = {
      {"runtimeStopped", DeliveryChannelFailure::runtimeStopped(),
       std::unexpected(DeliveryChannelFailure::runtimeStopped())},
      {"plain end", std::nullopt, plainEnd},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto channel = makeChannel();
    auto waiting = start(channel->next());
    ASSERT_FALSE(isReady(waiting));
    finish(*channel, testCase.failure);
    ASSERT_TRUE(isReady(waiting));
    EXPECT_EQ(waiting.get(), testCase.expected);
  }
}

TEST_F(DeliveryChannel, ReceivesBatchesOfBufferedItemsUpToTheLimit) {
  const struct {
    const char* name;
    std::int64_t buffered;
    std::int64_t limit;
    std::int64_t expected;
  } cases[] = {
      {"more buffered than the limit", 100, 64, 64},
      {"fewer buffered than the limit", 3, 64, 3},
      {"a limit of one", 5, 1, 1},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto channel = makeChannel();
    deliverAll(*channel, testCase.buffered);
    const BatchResult expected(numberedRange(0, testCase.expected));
    EXPECT_EQ(runToEnd(channel->receive(testCase.limit)), expected);
    // What stays buffered comes next, in order.
    if (testCase.buffered > testCase.expected) {
      EXPECT_EQ(next(*channel), NextResult(numbered(testCase.expected)));
    }
  }
}

TEST_F(DeliveryChannel, ABatchReceiveOnAnEmptyChannelWaitsForOneItemAndReturnsItAlone) {
  auto channel = makeChannel();
  auto waiting = start(channel->receive(64));
  EXPECT_FALSE(isReady(waiting));
  EXPECT_EQ(deliver(*channel, numbered(1)), DeliveryOutcome::accepted);
  io_.poll();
  ASSERT_TRUE(isReady(waiting));
  EXPECT_EQ(waiting.get(), BatchResult(numberedRange(1, 1)));
}

TEST_F(DeliveryChannel, ABatchReceiveReportsTheEnd) {
  auto channel = makeChannel();
  finish(*channel, DeliveryChannelFailure::runtimeStopped());
  EXPECT_EQ(runToEnd(channel->receive(64)), BatchResult(std::unexpected(DeliveryChannelFailure::runtimeStopped())));
  auto plain = makeChannel();
  finish(*plain, std::nullopt);
  EXPECT_EQ(runToEnd(plain->receive(64)), BatchResult(std::optional<std::vector<AgentRuntimeDelivery>>()));
}

TEST_F(DeliveryChannel, CancellingAWaitingReceiverEndsTheChannelPlainly) {
  const struct {
    const char* name;
    bool batch;
  } cases[] = {{"next", false}, {"receive", true}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto channel = makeChannel();
    boost::asio::cancellation_signal signal;
    bool ended = false;
    if (testCase.batch) {
      auto waiting = startCancellable(channel->receive(64), signal);
      cancel(signal);
      ASSERT_TRUE(isReady(waiting));
      ended = waiting.get() == BatchResult(std::optional<std::vector<AgentRuntimeDelivery>>());
    } else {
      auto waiting = startCancellable(channel->next(), signal);
      cancel(signal);
      ASSERT_TRUE(isReady(waiting));
      ended = waiting.get() == plainEnd;
    }
    EXPECT_TRUE(ended) << "the cancelled receive returns nothing";
    EXPECT_EQ(deliver(*channel, numbered(1)), DeliveryOutcome::channelFinished);
    EXPECT_EQ(next(*channel), plainEnd);
  }
}

TEST_F(DeliveryChannel, AReceiverCancelledBeforeItWaitsEndsTheChannelToo) {
  auto channel = makeChannel();
  boost::asio::cancellation_signal signal;
  foundation::OneShot<int> never;
  std::optional<NextResult> received;
  auto consumer = [&]() -> boost::asio::awaitable<void> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    try {
      co_await never.wait();
    } catch (const boost::system::system_error&) {
    }
    received = co_await channel->next();
  };
  foundation::spawnTask(io_, consumer(), "channel consumer", signal.slot());
  io_.poll();
  cancel(signal);
  EXPECT_EQ(received, std::optional(plainEnd));
  EXPECT_EQ(deliver(*channel, numbered(1)), DeliveryOutcome::channelFinished);
}

// The cancellation reaches a receiver that an item or the end has already resumed but that has not
// run yet: it keeps what it got, and the channel still ends for good.
TEST_F(DeliveryChannel, AReceiverCancelledAfterItWasResumedKeepsWhatItGot) {
  const struct {
    const char* name;
    std::optional<AgentRuntimeDelivery> item;
    std::optional<DeliveryChannelFailure> end;
    NextResult expected;
  } cases[] = {
      {"an item", numbered(7), std::nullopt, NextResult(numbered(7))},
      {"an end with a failure", std::nullopt, DeliveryChannelFailure::runtimeStopped(),
       std::unexpected(DeliveryChannelFailure::runtimeStopped())},
      {"a plain end", std::nullopt, std::nullopt, plainEnd},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto channel = makeChannel();
    boost::asio::cancellation_signal signal;
    auto waiting = startCancellable(channel->next(), signal);
    ASSERT_FALSE(isReady(waiting));
    // In one turn of the consumer's executor: the producer (on an executor of its own) resumes the
    // receiver, then the cancellation arrives, before the resumed receiver gets to run.
    boost::asio::io_context bus;
    std::future<DeliveryOutcome> outcome;
    boost::asio::post(io_, [&] {
      if (testCase.item) {
        outcome = foundation::testing::futureOfAwaitable(bus.get_executor(), channel->deliver(*testCase.item));
      } else {
        foundation::spawnTask(bus, channel->finish(testCase.end), "channel finish");
      }
      bus.poll();
      signal.emit(boost::asio::cancellation_type::terminal);
    });
    io_.poll();
    if (testCase.item) {
      EXPECT_EQ(outcome.get(), DeliveryOutcome::accepted);
    }
    ASSERT_TRUE(isReady(waiting));
    EXPECT_EQ(waiting.get(), testCase.expected);
    EXPECT_EQ(deliver(*channel, numbered(8)), DeliveryOutcome::channelFinished);
  }
}

TEST_F(DeliveryChannel, AWaitingReceiverKeepsItsChannelAliveUntilItEnds) {
  auto channel = makeChannel();
  const std::weak_ptr<Channel> watched = channel;
  boost::asio::cancellation_signal signal;
  auto waiting = startCancellable(channel->receive(64), signal);
  channel.reset();
  ASSERT_FALSE(watched.expired()) << "the channel went while its receiver waited in it";

  cancel(signal);
  ASSERT_TRUE(isReady(waiting));
  EXPECT_EQ(waiting.get(), BatchResult(std::optional<std::vector<AgentRuntimeDelivery>>()));
  EXPECT_TRUE(watched.expired()) << "the ended receiver still holds its channel";
}

TEST_F(DeliveryChannel, KeepsItsIdentityScopeAndCapacity) {
  const AgentRuntimeDeliveryChannelID id{foundation::Uuid::random()};
  const auto scope = AgentRuntimeDeliveryScope::thread(*ThreadID::initValidatingAppServerValue("thread-1"));
  auto channel = Channel::create(id, scope, kBusCapacity);
  EXPECT_EQ(channel->id(), id);
  EXPECT_EQ(channel->scope(), scope);
  EXPECT_NE(channel->scope(), AgentRuntimeDeliveryScope::runtime());
  EXPECT_EQ(channel->capacity(), kBusCapacity);
}

// Producers and the consumer on an io_context that four threads run: hand-offs to the waiting
// receiver, buffering and the end race across threads.
class DeliveryChannelOnManyThreads : public ::testing::Test {
 protected:
  static constexpr std::int64_t kProducers = 8;
  static constexpr std::int64_t kItemsPerProducer = 2'000;
  static constexpr std::int64_t kItems = kProducers * kItemsPerProducer;

  std::shared_ptr<Channel> makeChannel() {
    return Channel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                           AgentRuntimeDeliveryScope::runtime(), kBusCapacity);
  }

  static AgentRuntimeDelivery fromProducer(std::int64_t producer, std::int64_t number) {
    return numbered(producer * kItemsPerProducer + number);
  }

  // Takes items in alternating single and batch receives, so the receiver both waits and finds items
  // buffered, and checks that each producer's items arrive in order without a gap. Stops at the end
  // of the channel or at an item numbered -1; after `finishAfter` items it ends the channel itself.
  struct Consumer {
    std::vector<std::int64_t> nextFromProducer = std::vector<std::int64_t>(kProducers, 0);
    std::int64_t received = 0;
    bool inOrder = true;
    std::optional<NextResult> end;

    bool take(const AgentRuntimeDelivery& item) {
      const auto number = *std::get<AgentRuntimeDelivery::Notification>(item.payload()).params->ifInteger();
      if (number < 0) return false;
      const auto producer = number / kItemsPerProducer;
      inOrder = inOrder && number % kItemsPerProducer == nextFromProducer[producer];
      ++nextFromProducer[producer];
      ++received;
      return true;
    }

    boost::asio::awaitable<void> run(std::shared_ptr<Channel> channel, std::optional<std::int64_t> finishAfter) {
      for (bool single = true;; single = !single) {
        if (finishAfter && received >= *finishAfter) {
          co_await channel->finish(DeliveryChannelFailure::runtimeStopped());
          finishAfter.reset();
        }
        if (single) {
          NextResult item = co_await channel->next();
          if (!item || !*item) {
            end = std::move(item);
            co_return;
          }
          if (!take(**item)) co_return;
        } else {
          BatchResult batch = co_await channel->receive(16);
          if (!batch || !*batch) {
            end = batch ? plainEnd : NextResult(std::unexpected(batch.error()));
            co_return;
          }
          for (const auto& item : **batch) {
            if (!take(item)) co_return;
          }
        }
      }
    }
  };

  // Each producer delivers its items in order and stops at the first refusal, which it records.
  struct Producers {
    std::vector<std::int64_t> accepted = std::vector<std::int64_t>(kProducers, 0);
    std::vector<std::optional<DeliveryOutcome>> refusal = std::vector<std::optional<DeliveryOutcome>>(kProducers);
    std::atomic<std::int64_t> running{kProducers};

    // The last producer to finish delivers -1, which every producer's items precede.
    boost::asio::awaitable<void> run(std::shared_ptr<Channel> channel, std::int64_t producer) {
      for (std::int64_t number = 0; number < kItemsPerProducer; ++number) {
        const DeliveryOutcome outcome = co_await channel->deliver(fromProducer(producer, number));
        if (outcome != DeliveryOutcome::accepted) {
          refusal[producer] = outcome;
          break;
        }
        ++accepted[producer];
      }
      if (running.fetch_sub(1) == 1) co_await channel->deliver(numbered(-1));
    }
  };

  void runOnFourThreads(const std::shared_ptr<Channel>& channel, Consumer& consumer, Producers& producers,
                        std::optional<std::int64_t> finishAfter) {
    auto consumed = foundation::testing::futureOfAwaitable(io_.get_executor(), consumer.run(channel, finishAfter));
    std::vector<std::future<void>> produced;
    for (std::int64_t producer = 0; producer < kProducers; ++producer) {
      produced.push_back(foundation::testing::futureOfAwaitable(io_.get_executor(), producers.run(channel, producer)));
    }
    {
      std::vector<std::jthread> helpers;
      for (int helper = 1; helper < 4; ++helper) helpers.emplace_back([this] { io_.run(); });
      io_.run();
    }
    consumed.get();
    for (auto& producer : produced) producer.get();
  }

  boost::asio::io_context io_;
};

TEST_F(DeliveryChannelOnManyThreads, LosesNothingAndKeepsEachProducersOrder) {
  auto channel = makeChannel();
  Consumer consumer;
  Producers producers;
  runOnFourThreads(channel, consumer, producers, std::nullopt);

  EXPECT_EQ(consumer.received, kItems);
  EXPECT_TRUE(consumer.inOrder);
  EXPECT_EQ(consumer.end, std::nullopt) << "the channel ended before the last item";
  EXPECT_EQ(producers.accepted, std::vector<std::int64_t>(kProducers, kItemsPerProducer));
}

TEST_F(DeliveryChannelOnManyThreads, AnEndAmidDeliveriesStopsEveryoneAfterAGaplessPrefix) {
  auto channel = makeChannel();
  Consumer consumer;
  Producers producers;
  runOnFourThreads(channel, consumer, producers, kItems / 4);

  EXPECT_EQ(consumer.end, std::optional(NextResult(std::unexpected(DeliveryChannelFailure::runtimeStopped()))));
  EXPECT_TRUE(consumer.inOrder) << "an item was lost or reordered before the end";
  for (std::int64_t producer = 0; producer < kProducers; ++producer) {
    SCOPED_TRACE(producer);
    EXPECT_LE(consumer.nextFromProducer[producer], producers.accepted[producer]);
    if (producers.refusal[producer]) {
      EXPECT_EQ(*producers.refusal[producer], DeliveryOutcome::channelFinished);
    }
  }
}

TEST(DeliveryChannelDeathTest, StopsTheProcessWhenTheReceiveContractIsBroken) {
  boost::asio::io_context io;
  auto channel = Channel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                                 AgentRuntimeDeliveryScope::runtime(), kBusCapacity);
  EXPECT_DEATH(
      {
        foundation::testing::startDetached(io.get_executor(), channel->receive(0));
        io.poll();
      },
      "at least 1");
  EXPECT_DEATH(
      {
        foundation::testing::startDetached(io.get_executor(), channel->next());
        foundation::testing::startDetached(io.get_executor(), channel->next());
        io.poll();
      },
      "a second receive");
}

}  // namespace
}  // namespace wayfern
