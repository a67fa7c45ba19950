#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_composite_dynamic_tool_dispatcher.hpp"
#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_named_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <string>
#include <vector>

#include "foundation/testing/future_of_awaitable.hpp"
#include "app/shared_values/testing/model_test_values.hpp"

namespace wayfern {
namespace {

using DispatchFailure = AgentRuntimeDynamicToolDispatchFailure;
using testing::kGeneration;
using testing::thread;
using testing::turn;

// A member that answers what it was given and writes each operation it receives into a shared log.
class ScriptedMember final : public AgentRuntimeDynamicToolDispatching {
 public:
  ScriptedMember(std::string name, AgentRuntimeDynamicToolOutcome answer, std::vector<std::string>& log,
                 bool overridesReleases = true)
      : name_(std::move(name)), answer_(std::move(answer)), log_(log), overridesReleases_(overridesReleases) {}

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall) override {
    log_.push_back(name_ + ".handle");
    co_return answer_;
  }
  boost::asio::awaitable<void> releaseTurn(AgentRuntimeGeneration generation, ThreadID threadID,
                                           AgentTurnID turnID) override {
    if (overridesReleases_) log_.push_back(name_ + ".releaseTurn " + threadID.rawValue() + " " + turnID.rawValue());
    co_await AgentRuntimeDynamicToolDispatching::releaseTurn(generation, threadID, turnID);
  }
  boost::asio::awaitable<void> releaseThread(AgentRuntimeGeneration, ThreadID threadID) override {
    if (overridesReleases_) log_.push_back(name_ + ".releaseThread " + threadID.rawValue());
    co_return;
  }
  boost::asio::awaitable<void> releaseAll() override {
    if (overridesReleases_) log_.push_back(name_ + ".releaseAll");
    co_return;
  }

 private:
  std::string name_;
  AgentRuntimeDynamicToolOutcome answer_;
  std::vector<std::string>& log_;
  bool overridesReleases_;
};

AgentRuntimeDynamicToolCall scriptedToolCall() {
  return {{VadedRequestID::integer(1), kGeneration, thread("thr_1"), turn("turn_1"), "call_1"},
          "corvane_talvo_watch", "wait", VadedJSONValue(nullptr), std::nullopt};
}

AgentRuntimeDynamicToolResponse textResponse(std::string text) {
  return {{AgentRuntimeDynamicToolOutputContentItem::inputText(std::move(text))}, true};
}

template <typename T>
T runDispatch(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
  io.run();
  return result.get();
}

TEST(CompositeDynamicToolDispatcher, TheFirstMemberThatIsNotUnavailableDecides) {
  const AgentRuntimeDynamicToolOutcome unavailable = std::unexpected(DispatchFailure::unavailable);
  const AgentRuntimeDynamicToolOutcome internal = std::unexpected(DispatchFailure::internalFailure);
  struct Case {
    std::string name;
    std::vector<AgentRuntimeDynamicToolOutcome> members;
    AgentRuntimeDynamicToolOutcome expected;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"no members", {}, unavailable, {}},
      {"A unavailable, B answers", {unavailable, textResponse("b")}, textResponse("b"), {"0.handle", "1.handle"}},
      {"A fails inside, B never asked", {internal, textResponse("b")}, internal, {"0.handle"}},
      {"A answers, B never asked", {textResponse("a"), textResponse("b")}, textResponse("a"), {"0.handle"}},
      {"a failed tool is still an answer", {AgentRuntimeDynamicToolResponse{{}, false}, textResponse("b")},
       AgentRuntimeDynamicToolResponse{{}, false}, {"0.handle"}},
      {"nobody takes it", {unavailable, unavailable}, unavailable, {"0.handle", "1.handle"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    std::vector<std::shared_ptr<AgentRuntimeDynamicToolDispatching>> members;
    for (std::size_t index = 0; index < c.members.size(); ++index) {
      members.push_back(std::make_shared<ScriptedMember>(std::to_string(index), c.members[index], log));
    }
    AgentRuntimeCompositeDynamicToolDispatcher composite(std::move(members));
    EXPECT_EQ(runDispatch(composite.handle(scriptedToolCall())), c.expected) << c.name;
    EXPECT_EQ(log, c.asked) << c.name;
  }
}

TEST(CompositeDynamicToolDispatcher, ReleasesReachEveryMemberOnceInOrder) {
  std::vector<std::string> log;
  const AgentRuntimeDynamicToolOutcome unavailable = std::unexpected(DispatchFailure::unavailable);
  // The middle member keeps the default releases, which do nothing: the next member still hears them.
  AgentRuntimeCompositeDynamicToolDispatcher composite({std::make_shared<ScriptedMember>("a", unavailable, log),
                                                        std::make_shared<ScriptedMember>("b", unavailable, log, false),
                                                        std::make_shared<ScriptedMember>("c", unavailable, log)});
  runDispatch(composite.releaseTurn(kGeneration, thread("thr_1"), turn("turn_1")));
  runDispatch(composite.releaseThread(kGeneration, thread("thr_2")));
  runDispatch(composite.releaseAll());
  EXPECT_EQ(log, (std::vector<std::string>{"a.releaseTurn thr_1 turn_1", "c.releaseTurn thr_1 turn_1",
                                           "a.releaseThread thr_2", "c.releaseThread thr_2", "a.releaseAll",
                                           "c.releaseAll"}));

  AgentRuntimeCompositeDynamicToolDispatcher empty({});
  runDispatch(empty.releaseAll());  // nothing to do, nothing breaks
}

// Answers every call it is given with the call's tool, so a test sees which calls got through.
class ToolNameExecutor final : public AgentRuntimeDynamicToolExecuting {
 public:
  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> execute(AgentRuntimeDynamicToolCall call) override {
    co_return textResponse(call.tool);
  }
};

TEST(NamedDynamicToolDispatcher, TakesOnlyItsOwnNamespaceAndTool) {
  const auto executor = std::make_shared<ToolNameExecutor>();
  AgentRuntimeNamedDynamicToolDispatcher namespaced("corvane_talvo_watch", "wait", executor);
  AgentRuntimeNamedDynamicToolDispatcher function(std::nullopt, "image_gen", executor);
  struct Case {
    std::optional<std::string> toolNamespace;
    std::string tool;
    bool namespacedTakes;
    bool functionTakes;
  };
  const std::vector<Case> cases = {
      {"corvane_talvo_watch", "wait", true, false},
      {"corvane_talvo_watch", "image_gen", false, false},
      {std::nullopt, "wait", false, false},
      {std::nullopt, "image_gen", false, true},
      {"other", "image_gen", false, false},
  };
  for (const auto& c : cases) {
    auto probe = scriptedToolCall();
    probe.toolNamespace = c.toolNamespace;
    probe.tool = c.tool;
    const AgentRuntimeDynamicToolOutcome notTaken = std::unexpected(DispatchFailure::unavailable);
    EXPECT_EQ(runDispatch(namespaced.handle(probe)), c.namespacedTakes ? textResponse(c.tool) : notTaken) << c.tool;
    EXPECT_EQ(runDispatch(function.handle(probe)), c.functionTakes ? textResponse(c.tool) : notTaken) << c.tool;
  }
}

}  // namespace
}  // namespace wayfern
