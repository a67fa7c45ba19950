// The bus's entries for thread prewarm and adoption leases, and what it gives AgentRuntimeThreadPrewarm:
// its credential push, its own runtime-scope channels and command path, and the thread routes'
// subscriptions and leases.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::prewarmThread(
    VadedJSONValue params, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), params = std::move(params),
                   owner]() mutable -> boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> {
    co_return co_await self->prewarm_.prewarm(std::move(params), owner, self->weak_from_this());
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::discardPrewarmedThread(std::string directory, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), directory = std::move(directory), owner]() -> boost::asio::awaitable<void> {
    self->prewarm_.discard(directory, owner, self->weak_from_this());
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::releaseThreadAdoptionLease(ThreadID threadID) {
  // A named body: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->releaseAdoptionLease(threadID);
    co_return;
  };
  co_await onStrand(std::move(body));
}

void AgentRuntimeBus::releaseAdoptionLease(const ThreadID& threadID) {
  const auto found = threadRoutes_.find(threadID);
  if (found == nullptr || found->adoptionLeaseCount <= 0) return;
  auto route = *found;
  --route.adoptionLeaseCount;
  threadRoutes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(threadID);
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::settleCredentialPush() {
  requireOwnStrand();
  co_return co_await credentials_.settlePushInFlight();
}

AgentRuntimeBus::ChannelResult AgentRuntimeBus::registerRuntimeChannel() {
  requireOwnStrand();
  return registerChannel(AgentRuntimeDeliveryScope::runtime());
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::persistThreadModelService(
    AgentRuntimeThreadStartReceipt receipt, std::string service) {
  requireOwnStrand();
  co_return co_await threadModelServices_.recordStarted(std::move(receipt), std::move(service));
}

boost::asio::awaitable<void> AgentRuntimeBus::forgetThreadModelService(ThreadID threadID) {
  requireOwnStrand();
  co_await threadModelServices_.forget(std::move(threadID));
}

}  // namespace wayfern
