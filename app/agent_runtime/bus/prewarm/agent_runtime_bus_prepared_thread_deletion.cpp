// A prepared thread that no conversation adopted is deleted on the runtime ("thread/delete"), so that
// it never shows in the user's history, and every trace of it leaves the bus.
#include <chrono>
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {
namespace {

constexpr auto kPreparedThreadDeleteDeadline = std::chrono::seconds(30);

}  // namespace

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::deletePreparedThread(
    ThreadID threadID, AgentRuntimeGeneration generation) {
  requireOwnStrand();
  if (runtimeGeneration_ != generation || !observers_.acceptsWork() || !preparedStarts_.isPrepared(threadID)) {
    co_return std::expected<void, AgentRuntimeBusFailure>{};
  }
  auto channel = registerChannel(AgentRuntimeDeliveryScope::runtime());
  if (!channel) co_return std::expected<void, AgentRuntimeBusFailure>{};
  const auto channelID = (*channel)->id();
  // Named: g++ 12 mishandles a braced temporary inside a co_await expression.
  VadedJSONValue params(VadedJSONObject{{"threadId", threadID.rawValue()}});
  // The command path reports a failed deletion.
  auto deleted = co_await sendCommand(AgentRuntimeMethod::threadDelete, std::move(params), channelID, threadID,
                                      clock_.continuousNow() + kPreparedThreadDeleteDeadline, std::nullopt);
  if (deleted) {
    if (const auto store = conversationModelServices_) (void)co_await store->removeRecord(threadID);
    preparedStarts_.forgetDeleted(threadID);
  }
  releaseAdoptionLease(threadID);
  co_await closeDeliveryChannel(channelID, std::nullopt);
  if (!deleted) co_return std::unexpected(std::move(deleted.error()));
  co_return std::expected<void, AgentRuntimeBusFailure>{};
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

}  // namespace wayfern
