// What the bus gives its dynamic tool calls: the running generation, the server requests they share
// an id space with, the routes of their threads and its runtime-scope consumers.
#include "app/agent_runtime/bus/agent_runtime_bus.hpp"

namespace wayfern {

std::optional<AgentRuntimeGeneration> AgentRuntimeBus::runningGeneration() const {
  requireOwnStrand();
  return runtimeGeneration_;
}

bool AgentRuntimeBus::isPendingServerRequest(const VadedRequestID& requestID) const {
  requireOwnStrand();
  return threadRoutes_.indexesServerRequest(requestID);
}

std::optional<AgentRuntimeDynamicToolCallRoute> AgentRuntimeBus::dynamicToolCallRoute(const ThreadID& threadID) const {
  requireOwnStrand();
  const auto route = threadRoutes_.find(threadID);
  if (route == nullptr) return std::nullopt;
  return AgentRuntimeDynamicToolCallRoute{route->turn.activeTurnID, route->turn.activeVisionServiceSelection};
}

boost::asio::awaitable<void> AgentRuntimeBus::deliverRuntimeRoutingFailure(AgentRuntimeRoutingFailure failure) {
  co_await deliverToScope(AgentRuntimeDelivery::routingFailure(std::move(failure), false), std::nullopt);
}

boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> AgentRuntimeBus::inFlightDynamicToolCalls() {
  return onStrand([self = shared_from_this()]()
                      -> boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> {
    co_return self->dynamicToolCalls_.inFlight();
  });
}

void AgentRuntimeBus::reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                                   const AgentRuntimeDynamicToolOutcome& outcome) {
  errorTelemetry_.reportDynamicToolCallFailure(call, outcome);
}

}  // namespace wayfern
