#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"

#include "app/agent_runtime/bus/agent_runtime_bus_thread_commands.hpp"

namespace wayfern {

boost::asio::awaitable<void> BusThreadAdoptionLeases::releaseThreadAdoptionLease(ThreadID threadID) {
  if (const auto threads = busInterfaceOf<AgentRuntimeBusThreadCommands>(bus_.lock())) {
    co_await threads->releaseThreadAdoptionLease(std::move(threadID));
  }
}

}  // namespace wayfern
