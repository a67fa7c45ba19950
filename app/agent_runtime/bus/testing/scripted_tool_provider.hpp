#pragma once
// A tool provider for bus tests, in the bus's own process (no process boundary lies between the bus
// and its providers). By tool name: "echo" answers with its arguments' JSON, "broken" with a failed
// tool, "act" with "acted" and an activity for the person ({"steps": [{"kind": "click"}]}), "crash"
// with internalFailure, "wait" sleeps an hour on the given clock before it answers
// "waited"; any other tool is not its own. Every operation it receives is logged, from any thread.
#include <mutex>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

class ScriptedToolProvider final : public AgentRuntimeDynamicToolDispatching {
 public:
  explicit ScriptedToolProvider(foundation::Clock& clock) : clock_(clock) {}

  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override {
    write("handle " + call.tool + " " + call.identity.callID);
    using Item = AgentRuntimeDynamicToolOutputContentItem;
    if (call.tool == "echo") co_return AgentRuntimeDynamicToolResponse{{Item::inputText(foundation::writeJson(call.arguments).value())}, true};
    if (call.tool == "broken") {
      co_return AgentRuntimeDynamicToolResponse{{Item::inputText("disk full"), Item::inputImage("file:///shot.png"),
                                                 Item::inputText("try later")},
                                                false};
    }
    if (call.tool == "act") {
      AgentRuntimeDynamicToolResponse acted{{Item::inputText("acted")}, true};
      acted.activity = foundation::readJson(R"({"steps": [{"kind": "click"}]})").value();
      co_return acted;
    }
    if (call.tool == "crash") co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::internalFailure);
    if (call.tool != "wait") co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
    co_await clock_.sleepFor(std::chrono::hours(1));
    write("waited " + call.identity.callID);
    co_return AgentRuntimeDynamicToolResponse{{Item::inputText("waited")}, true};
  }
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration, ThreadID threadID, AgentTurnID turnID) override {
    write("releaseTurn " + threadID.rawValue() + " " + turnID.rawValue());
    co_return;
  }
  boost::asio::awaitable<void> releaseAll() override {
    write("releaseAll");
    co_return;
  }

 private:
  void write(std::string entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }

  foundation::Clock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace wayfern::testing
