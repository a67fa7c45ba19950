#pragma once
// The adoption-lease release of the runtime bus the conversation's threads were started on. The bus is
// held weakly: once it is gone, its routes and their leases went with it.
#include <memory>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"

namespace wayfern {

class BusThreadAdoptionLeases final : public ThreadAdoptionLeaseReleasing {
 public:
  explicit BusThreadAdoptionLeases(std::weak_ptr<AgentRuntimeBus> bus) : bus_(std::move(bus)) {}

  boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) override;

 private:
  std::weak_ptr<AgentRuntimeBus> bus_;
};

}  // namespace wayfern
