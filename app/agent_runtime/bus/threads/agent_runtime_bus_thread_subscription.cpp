// The bus's entries for the runtime's thread subscriptions, handed to AgentRuntimeThreadSubscriptions.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::markThreadSubscribed(ThreadID threadID, bool adoption) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), adoption]() -> boost::asio::awaitable<void> {
    self->core_->markThreadSubscribedNow(threadID, adoption);
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::unsubscribeThreadIfUnused(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->core_->unsubscribeThreadIfUnusedNow(threadID);
    co_return;
  });
}

void AgentRuntimeBusCore::markThreadSubscribedNow(const ThreadID& threadID, bool adoption) {
  subscriptions_.markSubscribed(threadID, adoption, lifetime_);
}

void AgentRuntimeBusCore::unsubscribeThreadIfUnusedNow(const ThreadID& threadID) {
  subscriptions_.unsubscribeIfUnused(threadID, lifetime_);
}

}  // namespace wayfern
