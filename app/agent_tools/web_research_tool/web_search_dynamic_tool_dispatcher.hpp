#pragma once
// WebSearchDynamicToolDispatcher: answers the runtime's "corvane_talvo_web" "run" calls. It checks a
// call's arguments, hands the validated operations to the run executor under the call's evidence scope
// (its runtime generation and thread), and turns the bus's notices into releases: a thread whose route
// ended has its evidence released, a runtime that ended has all evidence reset.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_tools/web_research/executor/web_research_run_executor.hpp"

namespace wayfern {

class WebSearchDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  // `wallClock`: the instant a call's UTC offsets are checked against.
  explicit WebSearchDynamicToolDispatcher(
      std::shared_ptr<WebResearchRunExecutor> runner,
      std::function<std::chrono::system_clock::time_point()> wallClock = [] { return std::chrono::system_clock::now(); });

  // The tool namespace offered to the runtime, with its one function: one element.
  static std::vector<foundation::Json> toolSpecification();
  // The generation's upper-case UUID text and the thread's id.
  static WebResearchEvidenceStore::Scope scopeOf(const AgentRuntimeGeneration& generation, const ThreadID& threadID);

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration generation, ThreadID threadID) override;
  boost::asio::awaitable<void> releaseAll() override;

 private:
  std::shared_ptr<WebResearchRunExecutor> runner_;
  std::function<std::chrono::system_clock::time_point()> wallClock_;
};

}  // namespace wayfern
