#include "app/agent_tools/watch/watch_dynamic_tool_dispatcher.hpp"

#include "app/account/tool_records/watch_wait_arguments.hpp"
#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"
#include "app/agent_tools/tool_answers/dynamic_tool_json_response.hpp"

namespace wayfern {
WatchDynamicToolDispatcher::WatchDynamicToolDispatcher(std::shared_ptr<WatchWaitExecuting> executor)
    : executor_(std::move(executor)) {}

std::vector<VadedJSONValue> WatchDynamicToolDispatcher::toolSpecification() { return {watchToolDescription()}; }

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> WatchDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace != kWatchNamespace || call.tool != kWatchTool) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  auto arguments = decodeWatchWaitArguments(call.arguments);
  if (!arguments) co_return dynamicToolJSONOutcome(renderWatchWaitArgumentFailure(arguments.error()), false);
  auto waited = co_await executor_->wait(std::move(arguments->instruction), arguments->sleepSeconds);
  if (!waited) {
    co_return dynamicToolJSONOutcome(VadedJSONObject{{"error", std::string(foundation::caseName(waited.error()))}}, false);
  }
  co_return AgentRuntimeDynamicToolResponse{
      .contentItems = {AgentRuntimeDynamicToolOutputContentItem::inputText(std::move(*waited))}, .success = true};
}

}  // namespace wayfern
