#pragma once
// What a caller with a delivery channel of its own uses of the bus: the channel, its requests on it
// and the configuration commands (the settings handles, the conversation history).
#include "app/agent_runtime/bus/agent_runtime_bus_channels.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_configuration.hpp"

namespace wayfern {

class AgentRuntimeBusRequests : public virtual AgentRuntimeBusChannels,
                                public virtual AgentRuntimeBusCommands,
                                public virtual AgentRuntimeBusConfiguration {};

}  // namespace wayfern
