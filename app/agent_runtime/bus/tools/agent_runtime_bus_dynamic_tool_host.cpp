// The bus's entries for its dynamic tool calls, and what the core gives them and the owners that
// share their id space or their threads: the server requests pending, the routes of their threads,
// the release of a thread, and the error telemetry.
#include <utility>

#include "app/agent_runtime/bus/agent_runtime_bus.hpp"
#include "app/agent_runtime/bus/core/agent_runtime_bus_core.hpp"

namespace wayfern {

const std::vector<VadedJSONValue>& AgentRuntimeBus::dynamicToolSpecs() const { return core_->toolCalls().specs(); }

boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> AgentRuntimeBus::inFlightDynamicToolCalls() {
  return onStrand([self = shared_from_this()]()
                      -> boost::asio::awaitable<std::vector<AgentRuntimeDynamicToolCallIdentity>> {
    co_return self->core_->toolCalls().inFlight();
  });
}

bool AgentRuntimeBusCore::isPendingServerRequest(const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  return routes_.indexesServerRequest(requestID);
}

std::optional<AgentRuntimeDynamicToolCallRoute> AgentRuntimeBusCore::dynamicToolCallRoute(
    const ThreadID& threadID) const {
  binding_.requireBusStrand();
  const auto route = routes_.find(threadID);
  if (route == nullptr) return std::nullopt;
  return AgentRuntimeDynamicToolCallRoute{route->turn.activeTurnID, route->turn.activeVisionServiceSelection};
}

void AgentRuntimeBusCore::reportDynamicToolCallFailure(const AgentRuntimeDynamicToolCall& call,
                                                       const AgentRuntimeDynamicToolOutcome& outcome) {
  records_.errorTelemetry().reportDynamicToolCallFailure(call, outcome);
}

bool AgentRuntimeBusCore::isDynamicToolCall(const VadedRequestID& requestID) const {
  binding_.requireBusStrand();
  return toolCalls_.contains(requestID);
}

boost::asio::awaitable<bool> AgentRuntimeBusCore::takeDynamicToolCall(VadedRequestID requestID, ThreadID threadID) {
  binding_.requireBusStrand();
  co_return co_await toolCalls_.take(std::move(requestID), std::move(threadID));
}

boost::asio::awaitable<void> AgentRuntimeBusCore::releaseDynamicToolThread(AgentRuntimeGeneration generation,
                                                                           ThreadID threadID) {
  binding_.requireBusStrand();
  co_await toolCalls_.releaseThread(std::move(generation), std::move(threadID));
}

}  // namespace wayfern
