#include "app/agent_tools/web_research_tool/web_search_dynamic_tool_dispatcher.hpp"

#include <gtest/gtest.h>

#include "app/agent_tools/web_research/rendering/testing/web_research_test_world.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {


AgentRuntimeDynamicToolCall researchCall(std::string_view arguments, std::string thread = "thr_1",
                                         std::optional<std::string> toolNamespace = "corvane_talvo_web",
                                         std::string tool = "run") {
  return AgentRuntimeDynamicToolCall{
      .identity = {VadedRequestID::integer(1), testing::kGeneration, testing::thread(thread), testing::turn("turn_1"), "call_1"},
      .toolNamespace = std::move(toolNamespace),
      .tool = std::move(tool),
      .arguments = foundation::readJson(arguments).value(),
      .visionServiceSelection = std::nullopt};
}

class WebSearchDynamicToolDispatcherTest : public ::testing::Test {
 protected:
  WebSearchDynamicToolDispatcherTest() {
    WebResearchRunExecutorOptions options;
    options.loader = world_.loaderOptions();
    options.wallClock = [] { return testing::kResearchNow; };
    dispatcher_ = std::make_shared<WebSearchDynamicToolDispatcher>(
        std::make_shared<WebResearchRunExecutor>(world_.io.get_executor(), std::make_shared<testing::ScriptedWebSearch>(),
                                                 world_.readers, std::move(options)),
        [] { return testing::kResearchNow; });
    world_.web.serve("/a.txt", stand_ins::documentAnswer("text/plain; charset=utf-8", "alpha\nbeta"));
  }

  AgentRuntimeDynamicToolOutcome answerOf(AgentRuntimeDynamicToolCall call) {
    return world_.await(dispatcher_->handle(std::move(call)));
  }

  // The last text item of a successful answer.
  std::string lastText(AgentRuntimeDynamicToolCall call) {
    const auto answer = answerOf(std::move(call));
    return answer ? answer->contentItems.back().value() : "declined";
  }

  // The "web_" reference of a fixture opened in the thread.
  std::string openedIn(const std::string& thread) {
    const auto text = lastText(researchCall(R"({"open": [{"ref_id": "http://docs.test/a.txt"}]})", thread));
    const auto start = text.find("[web_") + 1;
    return text.substr(start, text.find(']', start) - start);
  }

  std::string findIn(const std::string& thread, const std::string& reference) {
    const auto text = lastText(researchCall(R"({"find": [{"ref_id": ")" + reference + R"(", "pattern": "beta"}]})", thread));
    return text.substr(text.find('\n') + 1);
  }

  testing::WebResearchTestWorld world_;
  std::shared_ptr<WebSearchDynamicToolDispatcher> dispatcher_;
};

TEST_F(WebSearchDynamicToolDispatcherTest, OtherToolsAreDeclined) {
  for (auto call : {researchCall("{}", "thr_1", std::nullopt), researchCall("{}", "thr_1", "corvane_talvo_watch"),
                    researchCall("{}", "thr_1", "corvane_talvo_web", "open")}) {
    EXPECT_EQ(answerOf(std::move(call)), std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable));
  }
}

TEST_F(WebSearchDynamicToolDispatcherTest, RejectedArgumentsAreAnsweredWithoutRunning) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "invalidArguments: operation count must be 1...16"},
      {R"({"open": [{"ref_id": "  "}]})", "invalidArguments: open.ref_id"},
      {R"({"time": [{"utc_offset": "+14:30"}]})", "invalidUTCOffset"},
  };
  for (const auto& [arguments, text] : cases) {
    EXPECT_EQ(answerOf(researchCall(arguments)),
              (AgentRuntimeDynamicToolResponse{{AgentRuntimeDynamicToolOutputContentItem::inputText(text)}, false}))
        << arguments;
  }
  EXPECT_TRUE(world_.web.requests().empty());
}

TEST_F(WebSearchDynamicToolDispatcherTest, AnEndedThreadLosesItsEvidenceAndAnEndedRuntimeAllOfIt) {
  const auto first = openedIn("thr_1");
  const auto second = openedIn("thr_2");
  ASSERT_TRUE(findIn("thr_1", first).starts_with("\n[" + first + "]"));
  EXPECT_EQ(findIn("thr_2", first), "referenceUnavailable") << "evidence crossed threads";

  world_.await(dispatcher_->releaseThread(testing::kGeneration, testing::thread("thr_1")));
  EXPECT_EQ(findIn("thr_1", first), "referenceUnavailable");
  EXPECT_TRUE(findIn("thr_2", second).starts_with("\n[" + second + "]")) << "another thread's evidence went too";

  world_.await(dispatcher_->releaseAll());
  EXPECT_EQ(findIn("thr_2", second), "referenceUnavailable");
  EXPECT_TRUE(openedIn("thr_1").starts_with("web_")) << "a released thread cannot research again";
}

}  // namespace
}  // namespace wayfern
