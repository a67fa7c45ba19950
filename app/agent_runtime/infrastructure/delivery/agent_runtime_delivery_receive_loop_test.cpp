#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_receive_loop.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Channel = AgentRuntimeDeliveryChannel;
using DeliveryChannelFailure = AgentRuntimeDeliveryChannelFailure;

struct SettingsSubscription {
  std::shared_ptr<Channel> channel;
  std::optional<foundation::OwnedTask<void>> task;
};

AgentRuntimeDelivery numberedSkillsChange(std::int64_t number) {
  return AgentRuntimeDelivery::notification("skills/changed", VadedJSONValue(number));
}

// A consumer on the test's executor: what its handlers saw and what the bus was asked to close, in
// the order it happened.
class DeliveryReceiveLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_ = Channel::create(AgentRuntimeDeliveryChannelID{foundation::Uuid::random()},
                               AgentRuntimeDeliveryScope::runtime(), 20'000);
    subscription_ = std::make_shared<SettingsSubscription>();
    subscription_->channel = channel_;
  }
  // A loop still waiting at the end holds its channel; ending the channel lets both go.
  void TearDown() override { finish(std::nullopt); }

  void startLoop(bool withDeliveryHandler = true) {
    AgentRuntimeDeliveryHandler onDelivery;
    if (withDeliveryHandler) {
      onDelivery = [this](AgentRuntimeDelivery delivery) {
        EXPECT_FALSE(handling_) << "the handler was entered again while it ran";
        handling_ = true;
        delivered_.push_back(delivery);
        events_.push_back("delivery");
        if (whileHandling_) std::exchange(whileHandling_, {})();
        handling_ = false;
      };
    }
    auto onFailure = [this](DeliveryChannelFailure failure) {
      failures_.push_back(failure);
      events_.push_back(std::string("failure, record ") + (subscription_ && subscription_->channel ? "set" : "clear"));
    };
    auto close = [this](AgentRuntimeDeliveryChannelID id) -> boost::asio::awaitable<void> {
      EXPECT_EQ(id, channel_->id());
      events_.push_back(std::string("close, record ") + (subscription_ && subscription_->channel ? "set" : "clear"));
      co_await channel_->finish(std::nullopt);
    };
    subscription_->task.emplace(startMainThreadDeliveryReceiveLoop(io_.get_executor(), channel_, onDelivery,
                                                                   std::weak_ptr(subscription_), onFailure, close));
    io_.poll();
  }

  AgentRuntimeDeliveryOutcome deliver(AgentRuntimeDelivery item) {
    auto outcome = foundation::testing::futureOfAwaitable(io_.get_executor(), channel_->deliver(std::move(item)));
    io_.poll();
    return outcome.get();
  }
  void finish(std::optional<DeliveryChannelFailure> failure) {
    foundation::spawnTask(io_, channel_->finish(std::move(failure)), "channel finish");
    io_.poll();
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard guard_{io_.get_executor()};
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<SettingsSubscription> subscription_;
  std::vector<AgentRuntimeDelivery> delivered_;
  std::vector<DeliveryChannelFailure> failures_;
  std::vector<std::string> events_;
  std::function<void()> whileHandling_;
  bool handling_ = false;
};

TEST_F(DeliveryReceiveLoop, HandsEachItemToTheHandlerAndEndsQuietlyWithAPlainEnd) {
  startLoop();
  deliver(numberedSkillsChange(1));
  deliver(numberedSkillsChange(2));
  finish(std::nullopt);

  EXPECT_EQ(delivered_, (std::vector{numberedSkillsChange(1), numberedSkillsChange(2)}));
  EXPECT_EQ(events_, (std::vector<std::string>{"delivery", "delivery", "close, record clear"}));
  EXPECT_TRUE(failures_.empty());
  EXPECT_TRUE(subscription_->task->finished());
}

TEST_F(DeliveryReceiveLoop, ReportsAFailedChannelAfterClearingTheRecordAndBeforeClosing) {
  startLoop();
  finish(DeliveryChannelFailure::runtimeStopped());

  EXPECT_EQ(failures_, std::vector{DeliveryChannelFailure::runtimeStopped()});
  EXPECT_EQ(events_, (std::vector<std::string>{"failure, record clear", "close, record clear"}));
  EXPECT_TRUE(subscription_->task->finished());
}

TEST_F(DeliveryReceiveLoop, CancellingTheLoopEndsItsChannelAsAPlainEnd) {
  startLoop();
  subscription_->task->cancel();
  io_.poll();

  EXPECT_TRUE(failures_.empty());
  EXPECT_EQ(events_, (std::vector<std::string>{"close, record clear"}));
  EXPECT_EQ(deliver(numberedSkillsChange(1)), AgentRuntimeDeliveryOutcome::channelFinished);
}

TEST_F(DeliveryReceiveLoop, ItemsArrivingWhileTheHandlerRunsFollowOneAtATimeInOrder) {
  startLoop();
  whileHandling_ = [this] {
    for (std::int64_t number = 2; number <= 4; ++number) {
      foundation::testing::startDetached(io_.get_executor(), channel_->deliver(numberedSkillsChange(number)));
    }
    io_.poll();  // the deliveries land while the handler still runs
  };
  deliver(numberedSkillsChange(1));
  io_.poll();

  EXPECT_EQ(delivered_, (std::vector{numberedSkillsChange(1), numberedSkillsChange(2), numberedSkillsChange(3),
                                     numberedSkillsChange(4)}));
}

TEST_F(DeliveryReceiveLoop, WithoutADeliveryHandlerItemsAreDroppedAndTheLoopGoesOn) {
  startLoop(false);
  EXPECT_EQ(deliver(numberedSkillsChange(1)), AgentRuntimeDeliveryOutcome::accepted);
  finish(DeliveryChannelFailure::subscriptionInvalidated());
  EXPECT_EQ(failures_, std::vector{DeliveryChannelFailure::subscriptionInvalidated()});
}

TEST_F(DeliveryReceiveLoop, StillClosesTheChannelWhenTheRecordIsGone) {
  startLoop();
  auto task = std::move(*subscription_->task);
  subscription_.reset();
  finish(DeliveryChannelFailure::runtimeStopped());

  EXPECT_EQ(events_, (std::vector<std::string>{"failure, record clear", "close, record clear"}));
  EXPECT_TRUE(task.finished());
}

}  // namespace
}  // namespace wayfern
