#pragma once
// The receive loop of a consumer that keeps its state on one executor of its own (the settings
// screens, whose state lives on the main thread): it takes one item at a time from a runtime-scoped
// delivery channel and hands it to the consumer's handler on that executor, asking for the next item
// only after the handler has returned, so items that arrive meanwhile wait in the channel.
//
// The loop never retries and never opens a channel; it ends only with its channel. At the end it
// clears the subscription record's `channel` (when the record still exists) before it closes the
// channel with the bus, so the consumer's next operation opens a fresh channel while this loop still
// closes only its own. A plain end (including the one that cancelling the loop's task brings about)
// is not reported; a failure goes to the failure handler first. The close gets no failure: the
// channel keeps the one it ended with.
//
//   subscription->channel = channel;
//   subscription->task = startMainThreadDeliveryReceiveLoop(mainExecutor, channel, onDelivery,
//       std::weak_ptr(subscription), onFailure, [bus](auto id) { return bus->closeDeliveryChannel(id, {}); });
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <functional>
#include <memory>
#include <utility>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

using AgentRuntimeDeliveryHandler = std::function<void(AgentRuntimeDelivery)>;
// Receives the channel's failure; the consumer wraps it into its own `delivery` failure case.
using AgentRuntimeDeliveryFailureHandler = std::function<void(AgentRuntimeDeliveryChannelFailure)>;
// Closes the channel with the bus, with no failure; closing a channel the bus already dropped does
// nothing.
using AgentRuntimeDeliveryChannelCloser =
    std::function<boost::asio::awaitable<void>(AgentRuntimeDeliveryChannelID)>;

namespace detail {

template <typename SubscriptionRecord>
boost::asio::awaitable<void> runDeliveryReceiveLoop(std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                    AgentRuntimeDeliveryHandler deliveryHandler,
                                                    std::weak_ptr<SubscriptionRecord> subscription,
                                                    AgentRuntimeDeliveryFailureHandler failureHandler,
                                                    AgentRuntimeDeliveryChannelCloser closeDeliveryChannel) {
  // A cancelled loop still clears its record and closes its channel.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  for (;;) {
    AgentRuntimeDeliveryChannel::NextResult received = co_await channel->next();
    if (received && *received) {
      // Without a handler the item is dropped.
      if (deliveryHandler) deliveryHandler(std::move(**received));
      continue;
    }
    if (const auto record = subscription.lock()) record->channel.reset();
    if (!received) failureHandler(std::move(received.error()));
    co_await closeDeliveryChannel(channel->id());
    co_return;
  }
}

}  // namespace detail

// Starts the loop as a task on `consumerExecutor` (the executor the consumer's state lives on; the
// handlers run there). `SubscriptionRecord` has a member `channel` holding a
// std::shared_ptr<AgentRuntimeDeliveryChannel>; the loop holds the record weakly. `deliveryHandler`
// may be empty. Destroying or cancelling the returned task while it waits ends the channel plainly.
template <typename SubscriptionRecord>
foundation::OwnedTask<void> startMainThreadDeliveryReceiveLoop(const boost::asio::any_io_executor& consumerExecutor,
                                                               std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                               AgentRuntimeDeliveryHandler deliveryHandler,
                                                               std::weak_ptr<SubscriptionRecord> subscription,
                                                               AgentRuntimeDeliveryFailureHandler failureHandler,
                                                               AgentRuntimeDeliveryChannelCloser closeDeliveryChannel) {
  return foundation::OwnedTask<void>(
      consumerExecutor,
      detail::runDeliveryReceiveLoop(std::move(channel), std::move(deliveryHandler), std::move(subscription),
                                     std::move(failureHandler), std::move(closeDeliveryChannel)));
}

}  // namespace wayfern
