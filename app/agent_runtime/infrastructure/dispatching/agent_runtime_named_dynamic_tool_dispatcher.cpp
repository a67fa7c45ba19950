#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_named_dynamic_tool_dispatcher.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

AgentRuntimeNamedDynamicToolDispatcher::AgentRuntimeNamedDynamicToolDispatcher(
    std::optional<std::string> toolNamespace, std::string tool, std::shared_ptr<AgentRuntimeDynamicToolExecuting> executor)
    : toolNamespace_(std::move(toolNamespace)), tool_(std::move(tool)), executor_(std::move(executor)) {
  if (!executor_) foundation::contractViolation("the tool \"" + tool_ + "\" has no executor");
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> AgentRuntimeNamedDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace != toolNamespace_ || call.tool != tool_) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  co_return co_await executor_->execute(std::move(call));
}

}  // namespace wayfern
