// The bus's entries for the runtime's thread subscriptions, handed to AgentRuntimeThreadSubscriptions,
// and what it gives that owner: its thread channels and its tool calls' release of a thread.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeBus::markThreadSubscribed(ThreadID threadID, bool adoption) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID), adoption]() -> boost::asio::awaitable<void> {
    self->markThreadSubscribedNow(threadID, adoption);
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::unsubscribeThreadIfUnused(ThreadID threadID) {
  return onStrand([self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->unsubscribeThreadIfUnusedNow(threadID);
    co_return;
  });
}

void AgentRuntimeBus::markThreadSubscribedNow(const ThreadID& threadID, bool adoption) {
  threadSubscriptions_.markSubscribed(threadID, adoption, weak_from_this());
}

void AgentRuntimeBus::unsubscribeThreadIfUnusedNow(const ThreadID& threadID) {
  threadSubscriptions_.unsubscribeIfUnused(threadID, weak_from_this());
}

boost::asio::awaitable<void> AgentRuntimeBus::closeThreadChannel(AgentRuntimeDeliveryChannelID channelID,
                                                                 AgentRuntimeDeliveryChannelFailure failure) {
  co_await closeDeliveryChannel(channelID, std::move(failure));
}

boost::asio::awaitable<void> AgentRuntimeBus::releaseDynamicToolThread(AgentRuntimeGeneration generation,
                                                                       ThreadID threadID) {
  requireOwnStrand();
  co_await dynamicToolCalls_.releaseThread(std::move(generation), std::move(threadID));
}

}  // namespace wayfern
