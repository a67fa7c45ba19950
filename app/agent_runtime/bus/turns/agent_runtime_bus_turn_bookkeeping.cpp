// What the bus keeps around a user's turn request: the count of turn requests on their way to the
// runtime, the one pending turn start per thread and the pending turn's telemetry attributes.
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

std::optional<AgentRuntimeGeneration> AgentRuntimeBus::beginIncomingTurnRequest(const ThreadID& threadID) {
  if (!runtimeGeneration_) return std::nullopt;
  auto route = threadRoutes_.route(threadID);
  ++route.incomingTurnRequests;
  threadRoutes_.commit(std::move(route));
  return runtimeGeneration_;
}

void AgentRuntimeBus::endIncomingTurnRequest(const ThreadID& threadID,
                                             std::optional<AgentRuntimeGeneration>& generation) {
  const auto counted = std::exchange(generation, std::nullopt);
  // A generation switch set the count back to 0 already.
  if (!counted || counted != runtimeGeneration_ || !threadRoutes_.contains(threadID)) return;
  auto route = threadRoutes_.route(threadID);
  if (route.incomingTurnRequests == 0) return;
  --route.incomingTurnRequests;
  threadRoutes_.commit(std::move(route));
  // The request may have been the thread's last use.
  unsubscribeThreadIfUnusedNow(threadID);
}

std::expected<void, AgentRuntimeBusFailure> AgentRuntimeBus::reservePendingTurnStart(const ThreadID& threadID) {
  auto route = threadRoutes_.route(threadID);
  if (route.pendingTurnContext) return std::unexpected(AgentRuntimeBusFailure::turnStartAlreadyPending(threadID));
  route.pendingTurnContext = AgentRuntimePendingTurnContext{visionServiceSelection_};
  threadRoutes_.commit(std::move(route));
  return {};
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>>
AgentRuntimeBus::waitForMediaRecoveryCommands(ThreadID threadID, AgentRuntimeMethod method, Deadline deadline) {
  return waitForThreadRoutes(method, deadline, [this, threadID = std::move(threadID)] {
    const auto found = threadRoutes_.find(threadID);
    if (found == nullptr || !found->mediaRecovery) return true;
    const auto& recovery = *found->mediaRecovery;
    return !recovery.compactRunning && !recovery.continuationDispatched;
  });
}

boost::asio::awaitable<std::expected<void, AgentRuntimeBusFailure>> AgentRuntimeBus::waitForThreadRoutes(
    AgentRuntimeMethod method, Deadline deadline, std::move_only_function<bool()> ready) {
  bool held = false;
  try {
    held = co_await threadRoutes_.changes().waitUntil(clock_, deadline, std::move(ready));
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    co_return std::unexpected(AgentRuntimeBusFailure::localWaitCancelled(method, false));
  }
  if (!held) co_return std::unexpected(AgentRuntimeBusFailure::deadlineExceeded(method, false));
  co_return std::expected<void, AgentRuntimeBusFailure>{};
}

void AgentRuntimeBus::withdrawTurnStart(const ThreadID& threadID) {
  if (imageGenerationReferenceAuthorizer_) imageGenerationReferenceAuthorizer_->discardPendingReferences(threadID);
  releasePendingTurnStart(threadID);
  turnTelemetry_.withdrawPendingTurn(threadID);
}

void AgentRuntimeBus::releasePendingTurnStart(const ThreadID& threadID) {
  if (!threadRoutes_.contains(threadID)) return;
  auto route = threadRoutes_.route(threadID);
  route.pendingTurnContext.reset();
  threadRoutes_.commit(std::move(route));
  unsubscribeThreadIfUnusedNow(threadID);
}

}  // namespace wayfern
