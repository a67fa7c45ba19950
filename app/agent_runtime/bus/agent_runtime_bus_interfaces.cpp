// The upcasts from the composed bus to the interfaces its callers hold: here, where the whole bus is
// seen, so that the callers see only their interface.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_browser_connection_setup.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_list_publication.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"

namespace wayfern {

std::shared_ptr<AgentRuntimeBusRequests> busRequestsOf(std::shared_ptr<AgentRuntimeBus> bus) { return bus; }

std::shared_ptr<AgentRuntimeBusConversationListPublication> conversationListPublicationOf(
    std::shared_ptr<AgentRuntimeBus> bus) {
  return bus;
}

std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup> browserConnectionSetupOf(std::shared_ptr<AgentRuntimeBus> bus) {
  return bus;
}

}  // namespace wayfern
