#pragma once
// The adoption-lease release of the runtime bus the conversation's threads were started on. The bus is
// held weakly: once it is gone, its routes and their leases went with it.
#include <memory>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"

namespace wayfern {

class BusThreadAdoptionLeases final : public ThreadAdoptionLeaseReleasing {
 public:
  explicit BusThreadAdoptionLeases(std::weak_ptr<AgentRuntimeBus> bus) : bus_(std::move(bus)) {}

  boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) override {
    if (const auto bus = bus_.lock()) co_await bus->releaseThreadAdoptionLease(std::move(threadID));
  }

 private:
  std::weak_ptr<AgentRuntimeBus> bus_;
};

}  // namespace wayfern
