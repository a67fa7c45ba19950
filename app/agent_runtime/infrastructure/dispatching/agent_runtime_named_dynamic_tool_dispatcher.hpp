#pragma once
// The provider of one tool: it takes the calls of its namespace and tool (a function without a
// namespace takes calls that name none) and hands them to the executor of the subsystem that owns the
// tool; every other call is not its own. It keeps nothing per turn, thread or runtime, so it keeps the
// default releases.
#include <memory>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"

namespace wayfern {

// Runs the calls of one tool. An executor whose subsystem cannot run the tool here answers
// `unavailable`, never a made-up result.
class AgentRuntimeDynamicToolExecuting {
 public:
  virtual ~AgentRuntimeDynamicToolExecuting() = default;
  virtual boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> execute(AgentRuntimeDynamicToolCall call) = 0;
};

class AgentRuntimeNamedDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  // A missing executor is a programming error and aborts.
  AgentRuntimeNamedDynamicToolDispatcher(std::optional<std::string> toolNamespace, std::string tool,
                                         std::shared_ptr<AgentRuntimeDynamicToolExecuting> executor);

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;

 private:
  const std::optional<std::string> toolNamespace_;
  const std::string tool_;
  const std::shared_ptr<AgentRuntimeDynamicToolExecuting> executor_;
};

}  // namespace wayfern
