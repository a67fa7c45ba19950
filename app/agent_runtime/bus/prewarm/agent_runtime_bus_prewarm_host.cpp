// The bus's entries for thread prewarm and adoption leases, and what the core gives
// AgentRuntimeThreadPrewarm besides its own requests and the credential: the thread routes' leases,
// the new thread's params and its model service's record.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::prewarmThread(
    VadedJSONValue params, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), params = std::move(params),
                   owner]() mutable -> boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> {
    auto& core = *self->core_;
    co_return co_await core.prewarm().prewarm(std::move(params), owner, core.lifetime());
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::discardPrewarmedThread(std::string directory, foundation::Uuid owner) {
  return onStrand([self = shared_from_this(), directory = std::move(directory), owner]() -> boost::asio::awaitable<void> {
    auto& core = *self->core_;
    core.prewarm().discard(directory, owner, core.lifetime());
    co_return;
  });
}

boost::asio::awaitable<void> AgentRuntimeBus::releaseThreadAdoptionLease(ThreadID threadID) {
  // A named body: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), threadID = std::move(threadID)]() -> boost::asio::awaitable<void> {
    self->core_->releaseAdoptionLease(threadID);
    co_return;
  };
  co_await onStrand(std::move(body));
}

void AgentRuntimeBusCore::releaseAdoptionLease(const ThreadID& threadID) {
  binding_.requireBusStrand();
  const auto found = routes_.find(threadID);
  if (found == nullptr || found->adoptionLeaseCount <= 0) return;
  auto route = *found;
  --route.adoptionLeaseCount;
  routes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(threadID);
}

boost::asio::awaitable<std::expected<VadedJSONValue, AgentRuntimeBusFailure>> AgentRuntimeBusCore::prepareThreadStartParams(
    VadedJSONValue params) {
  binding_.requireBusStrand();
  co_return co_await threadCommands_.prepareStartParams(std::move(params));
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBusCore::persistThreadModelService(
    AgentRuntimeThreadStartReceipt receipt, std::string service) {
  binding_.requireBusStrand();
  co_return co_await modelServices_.recordStarted(std::move(receipt), std::move(service));
}

boost::asio::awaitable<void> AgentRuntimeBusCore::forgetThreadModelService(ThreadID threadID) {
  binding_.requireBusStrand();
  co_await modelServices_.forget(std::move(threadID));
}

}  // namespace wayfern
