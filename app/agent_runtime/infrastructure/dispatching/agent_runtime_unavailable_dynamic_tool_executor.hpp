#pragma once
// The executor of a tool whose subsystem is not part of this build yet: it runs nothing and answers
// every call `unavailable`, which the runtime receives as "Dynamic tool unavailable".
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_named_dynamic_tool_dispatcher.hpp"

namespace wayfern {

class AgentRuntimeUnavailableDynamicToolExecutor final : public AgentRuntimeDynamicToolExecuting {
 public:
  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> execute(AgentRuntimeDynamicToolCall) override {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
};

}  // namespace wayfern
