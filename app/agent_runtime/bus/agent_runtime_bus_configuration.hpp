#pragma once
// The bus's configuration commands, each sent through the command path.
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"

namespace wayfern {

class AgentRuntimeBusConfiguration {
 public:
  virtual ~AgentRuntimeBusConfiguration() = default;

  virtual boost::asio::awaitable<AgentRuntimeCommandResult> readConfigRequirements(
      AgentRuntimeDeliveryChannelID responseChannelID, AgentRuntimeBusDeadline deadline) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> readConfig(AgentRuntimeDeliveryChannelID responseChannelID,
                                                                       AgentRuntimeBusDeadline deadline) = 0;
  virtual boost::asio::awaitable<AgentRuntimeCommandResult> reloadMcpServers(
      AgentRuntimeDeliveryChannelID responseChannelID, AgentRuntimeBusDeadline deadline) = 0;
};

}  // namespace wayfern
