#pragma once
// What the browser connection setup uses of the bus: the setup requests and the thread's route.
#include "app/agent_runtime/bus/agent_runtime_bus_route_readouts.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_server_requests.hpp"

namespace wayfern {

class AgentRuntimeBusBrowserConnectionSetup : public virtual AgentRuntimeBusServerRequests,
                                              public virtual AgentRuntimeBusRouteReadouts {};

}  // namespace wayfern
