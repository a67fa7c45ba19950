#pragma once
// WatchDynamicToolDispatcher: answers the runtime's "corvane_talvo_watch" "wait" calls. The tool
// observes and does nothing: it pauses the turn and hands the model its own instruction back.
#include <memory>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_tools/watch/watch_wait_executing.hpp"

namespace wayfern {

class WatchDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  explicit WatchDynamicToolDispatcher(std::shared_ptr<WatchWaitExecuting> executor);

  // The tool namespace offered to the runtime, with its one function: one element.
  static std::vector<VadedJSONValue> toolSpecification();

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;

 private:
  std::shared_ptr<WatchWaitExecuting> executor_;
};

}  // namespace wayfern
