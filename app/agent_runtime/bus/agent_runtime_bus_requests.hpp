#pragma once
// What a caller with a delivery channel of its own uses of the bus: the channel, its requests on it
// and the configuration commands (the settings handles, the conversation history).
#include <memory>

#include "app/agent_runtime/bus/agent_runtime_bus_channels.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_configuration.hpp"

namespace wayfern {

class AgentRuntimeBusRequests : public virtual AgentRuntimeBusChannels,
                                public virtual AgentRuntimeBusCommands,
                                public virtual AgentRuntimeBusConfiguration {};

// The composed bus as such a caller holds it; null stays null.
std::shared_ptr<AgentRuntimeBusRequests> busRequestsOf(std::shared_ptr<AgentRuntimeBus> bus);

}  // namespace wayfern
