#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"

namespace wayfern {

boost::asio::awaitable<void> AgentRuntimeDynamicToolDispatching::releaseTurn(AgentRuntimeGeneration, ThreadID,
                                                                            AgentTurnID) {
  co_return;
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolDispatching::releaseThread(AgentRuntimeGeneration, ThreadID) {
  co_return;
}

boost::asio::awaitable<void> AgentRuntimeDynamicToolDispatching::releaseAll() { co_return; }

}  // namespace wayfern
