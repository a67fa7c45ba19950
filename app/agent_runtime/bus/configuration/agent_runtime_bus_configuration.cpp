// The bus's configuration commands: reading the runtime's effective configuration and reloading its
// MCP servers. Plain sends: no thread, no params rules of their own.
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::readConfig(
    AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  VadedJSONValue params(VadedJSONObject{{"includeLayers", true}, {"cwd", nullptr}});
  return sendCommand(AgentRuntimeMethod::configRead, std::move(params), responseChannelID, std::nullopt, deadline,
                     std::nullopt);
}

boost::asio::awaitable<AgentRuntimeBus::CommandResult> AgentRuntimeBus::reloadMcpServers(
    AgentRuntimeDeliveryChannelID responseChannelID, Deadline deadline) {
  return sendCommand(AgentRuntimeMethod::mcpServerReload, nullptr, responseChannelID, std::nullopt, deadline,
                     std::nullopt);
}

}  // namespace wayfern
