// What the bus keeps around a user's turn request: the count of turn requests on their way to the
// runtime, the one pending turn start per thread and the pending turn's telemetry attributes.
#include <utility>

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
