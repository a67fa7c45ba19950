#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_composite_dynamic_tool_dispatcher.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

AgentRuntimeCompositeDynamicToolDispatcher::AgentRuntimeCompositeDynamicToolDispatcher(
    std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>> dispatchers)
    : dispatchers_(std::move(dispatchers)) {
  for (const auto& dispatcher : dispatchers_) {
    if (!dispatcher) foundation::contractViolation("a member of the composite tool dispatcher is missing");
  }
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> AgentRuntimeCompositeDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  for (const auto& dispatcher : dispatchers_) {
    auto outcome = co_await dispatcher->handle(call);
    if (outcome || outcome.error() != AgentRuntimeDynamicToolDispatchFailure::unavailable) co_return outcome;
  }
  co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
}

boost::asio::awaitable<void> AgentRuntimeCompositeDynamicToolDispatcher::releaseTurn(AgentRuntimeGeneration generation,
                                                                                    ThreadID threadID,
                                                                                    AgentTurnID turnID) {
  for (const auto& dispatcher : dispatchers_) co_await dispatcher->releaseTurn(generation, threadID, turnID);
}

boost::asio::awaitable<void> AgentRuntimeCompositeDynamicToolDispatcher::releaseThread(
    AgentRuntimeGeneration generation, ThreadID threadID) {
  for (const auto& dispatcher : dispatchers_) co_await dispatcher->releaseThread(generation, threadID);
}

boost::asio::awaitable<void> AgentRuntimeCompositeDynamicToolDispatcher::releaseAll() {
  for (const auto& dispatcher : dispatchers_) co_await dispatcher->releaseAll();
}

}  // namespace wayfern
