// The composed bus handed out as the interfaces its callers hold: here, where the whole bus is seen,
// so that the callers see only their interface.
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_companion_readiness.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_sharing.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_executor.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_runtime_lifecycle.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_thread_model_services.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_lifecycle_readouts.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_telemetry_attribution.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turns.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_work_availability.hpp"

namespace wayfern {

template <class Interface>
std::shared_ptr<Interface> busInterfaceOf(std::shared_ptr<AgentRuntimeBus> bus) {
  return bus;
}

template std::shared_ptr<AgentRuntimeBusChannels> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusCommands> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusRequests> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusConversationListPublication> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusServerRequests> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusBrowserConnectionSetup> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusTurns> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusThreadCommands> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusTurnLifecycleReadouts> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusWorkAvailability> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusRuntimeLifecycle> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusThreadModelServices> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusTurnTelemetryAttribution> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusConversationSharing> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);
template std::shared_ptr<AgentRuntimeBusCompanionReadiness> busInterfaceOf(std::shared_ptr<AgentRuntimeBus>);

boost::asio::any_io_executor busExecutorOf(const AgentRuntimeBus& bus) { return bus.strand().get_inner_executor(); }

}  // namespace wayfern
