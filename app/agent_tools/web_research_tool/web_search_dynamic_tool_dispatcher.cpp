#include "app/agent_tools/web_research_tool/web_search_dynamic_tool_dispatcher.hpp"

#include "app/agent_tools/web_research/request/web_research_tool_description.hpp"
#include "app/agent_tools/web_research_tool/web_research_runtime_values.hpp"

namespace wayfern {

WebSearchDynamicToolDispatcher::WebSearchDynamicToolDispatcher(
    std::shared_ptr<WebResearchRunExecutor> runner, std::function<std::chrono::system_clock::time_point()> wallClock)
    : runner_(std::move(runner)), wallClock_(std::move(wallClock)) {}

std::vector<foundation::Json> WebSearchDynamicToolDispatcher::toolSpecification() { return {webResearchToolDescription()}; }

WebResearchEvidenceStore::Scope WebSearchDynamicToolDispatcher::scopeOf(const AgentRuntimeGeneration& generation,
                                                                        const ThreadID& threadID) {
  return {.generation = generation.rawValue.text(), .thread = threadID.rawValue()};
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> WebSearchDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace != kWebResearchNamespace || call.tool != kWebResearchTool) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  auto request = WebResearchRunRequest::parse(call.arguments, wallClock_());
  if (!request) {
    co_return runtimeResponse({.contentItems = {WebResearchContentItem::text(webResearchRunRequestFailureText(request.error()))},
                               .success = false});
  }
  auto running = runner_->run(std::move(request->operations), std::move(request->responseLength),
                              scopeOf(call.identity.runtimeGeneration, call.identity.threadID));
  co_return runtimeResponse(co_await std::move(running));
}

boost::asio::awaitable<void> WebSearchDynamicToolDispatcher::releaseThread(AgentRuntimeGeneration generation,
                                                                          ThreadID threadID) {
  auto releasing = runner_->release(scopeOf(generation, threadID));
  co_await std::move(releasing);
}

boost::asio::awaitable<void> WebSearchDynamicToolDispatcher::releaseAll() {
  auto resetting = runner_->reset();
  co_await std::move(resetting);
}

}  // namespace wayfern
