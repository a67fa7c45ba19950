#pragma once
// The bus's registry of delivery channels, for callers that open channels, read them and close them.
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_scope.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"

namespace wayfern {

class AgentRuntimeBusChannels {
 public:
  virtual ~AgentRuntimeBusChannels() = default;

  // Opening fails with runtimeUnavailable while the bus does not accept work. A thread channel first
  // receives the thread's pending server requests and its unsubscribe failure.
  virtual boost::asio::awaitable<AgentRuntimeChannelResult> openScopedDeliveryChannel(AgentRuntimeDeliveryScope scope) = 0;
  // A runtime-scope channel for one of the caller's own requests.
  virtual boost::asio::awaitable<AgentRuntimeChannelResult> openDeliveryChannel() = 0;
  // Never fails; a channel that is not registered is ignored.
  virtual boost::asio::awaitable<void> closeDeliveryChannel(
      AgentRuntimeDeliveryChannelID channelID, std::optional<AgentRuntimeDeliveryChannelFailure> failure) = 0;
};

}  // namespace wayfern
