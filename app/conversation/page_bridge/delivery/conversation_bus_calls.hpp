#pragma once
// The page bridge's calls on the agent runtime bus. The bridge's tasks wait on the GLib main context,
// which outlives the bus's io_context; a continuation queued there must never hold the last reference
// to the bus, whose destruction needs its io_context. So the bridge holds the bus weakly, and each
// call runs on the bus's own executor: the reference it takes there is dropped there too, and the
// bus's owner keeps the last one.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_scope.hpp"

namespace wayfern {

using ConversationBusReference = std::weak_ptr<AgentRuntimeBus>;

// Fails with runtimeUnavailable once the bus is gone.
boost::asio::awaitable<AgentRuntimeChannelResult> openDeliveryChannelOnBus(ConversationBusReference bus,
                                                                                 AgentRuntimeDeliveryScope scope);
// With the bus while it is there; a channel whose bus is gone is ended on its own.
boost::asio::awaitable<void> closeDeliveryChannelOnBus(ConversationBusReference bus,
                                                       std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                       std::optional<AgentRuntimeDeliveryChannelFailure> failure);
// Starts closing `channel` without waiting for it: on the bus's executor while the bus is there, else
// on `mainExecutor`, where the channel ends on its own.
void spawnDeliveryChannelClose(const ConversationBusReference& bus, std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                               const boost::asio::any_io_executor& mainExecutor);
// None once the bus is gone.
boost::asio::awaitable<std::shared_ptr<AgentRuntimeWorkAvailabilityStream>> workAvailabilityUpdatesOnBus(
    ConversationBusReference bus);

}  // namespace wayfern
