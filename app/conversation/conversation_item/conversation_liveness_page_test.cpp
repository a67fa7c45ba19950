// A conversation held in our page stays usable when the runtime lets it down: a turn start it never
// answers, and a runtime that crashed and was started again. The page is in a real web view under a
// virtual display, put together through the item's assembly over the real bus, whose runtime is the
// stand-in; the bus's deadlines run on the fixture's virtual clock.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/bus/testing/json_value.hpp"
#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

using testing::quotedJson;

constexpr std::string_view kLivenessReply = "Hello from the stand-in runtime.";

class ConversationLivenessPageTest : public testing::NewConversationPageFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  // The stand-in resumes thread-1 in the workspace (`resume`: its actions) and answers every turn start
  // with a streamed reply, after the rules of `turnStartRules` (JSON texts ending in a comma) had theirs.
  std::string scenario(const std::string& turnStartRules, const std::string& resume = "") const {
    const std::string resumed = resume.empty() ? R"({"op": "respond", "result": {"thread": {"id": "thread-1", "cwd": )" +
                                                     quotedJson(workspace().string()) + R"(, "turns": []}}})"
                                               : resume;
    return R"({"rules": [
      {"on": "request", "method": "thread/resume", "do": [)" + resumed + R"(]},)" + turnStartRules + R"(
      {"on": "request", "method": "turn/start", "do": [{"op": "streamReply",
        "deltas": ["Hello", " from the", " stand-in", " runtime."]}]}]})";
  }

  // Opens the page on thread-1 and waits until it has resumed the thread and read its history.
  void showThread() {
    std::filesystem::create_directories(workspace());
    showConversation("thread-1", workspace());
    // The stand-in's log is read while the main loop runs: the page lives on it.
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("thread/turns/list") >= 1; }, 60s));
  }

  // The agents' messages of the timeline, once they hold `count` replies. (A restarted stand-in counts its
  // items from the start again, so its reply may continue the entry of an earlier one.)
  std::string agentAnswers(std::size_t count) {
    std::string expected;
    for (std::size_t reply = 0; reply < count; ++reply) expected += kLivenessReply;
    return waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('')",
                   [&](const std::string& text) { return text == expected; });
  }

  // What the page says of the person's messages, once `holds` is true of it.
  std::string messageStates(const std::function<bool(const std::string&)>& holds) {
    return waitFor("[...document.querySelectorAll('.message-state')].map((e) => e.textContent).join('|')", holds);
  }

  // Waits until the stand-in received `text` `count` times, with the page's main loop running.
  bool standInReceivedWhileShown(std::string_view text, int count) {
    return testing::runMainLoopUntil([&] { return standInReceivedCount(text) >= count; }, 60s);
  }

  // The methods the runtime of the current launch received, in order.
  std::vector<std::string> methodsSinceLastLaunch() const {
    auto methods = standInRequestMethods();
    const auto lastLaunch = std::ranges::find(methods.rbegin(), methods.rend(), "initialize");
    return {lastLaunch.base(), methods.end()};
  }

  // A conversation on thread-1 with one answered turn; the launch of the runtime that answered it.
  VadedAppServerProcessIdentity holdOneTurnOfTheThread() {
    compose(scenario(""));
    const auto launched = start();
    showThread();
    type("Tidy the notes");
    EXPECT_EQ(agentAnswers(1), kLivenessReply);
    return launched;
  }

  // What the application does when the runtime's process died: the bus stops what was left of the
  // launch and starts the runtime again, while the page stays open; it returns once the page says it
  // reconnected. (Until the page is told, nothing tells it that its thread is gone: a message sent then
  // would meet the new runtime before the page could resume the thread there.) The restarted runtime
  // follows `restartedScenario` when one is given.
  void restartAfterCrash(const VadedAppServerProcessIdentity& crashed, const std::string& restartedScenario = "") {
    ASSERT_EQ(::kill(crashed.processIdentifier, SIGKILL), 0);
    if (!restartedScenario.empty()) foundation::testing::writeTestFile(standInFile("scenario.json"), restartedScenario);
    auto restart = launch([](std::shared_ptr<AgentRuntimeBus> bus) -> boost::asio::awaitable<bool> {
      const auto stopped = co_await bus->stop(AgentRuntimeWorkAvailability::starting());
      if (!stopped) co_return false;
      const auto started = co_await bus->start([]() -> boost::asio::awaitable<void> { co_return; });
      co_return started.has_value();
    }(bus_));
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return restart.wait_for(0s) == std::future_status::ready; }, 60s));
    ASSERT_TRUE(restart.get()) << "the runtime did not start again";
    ASSERT_EQ(waitFor("[...document.querySelectorAll('.notice')].map((e) => e.textContent).join('|')",
                      [](const std::string& text) { return !text.empty(); }),
              "Reconnected to the agent.");
  }
};

TEST_F(ConversationLivenessPageTest, ATurnStartNeverAnsweredSaysItMayHaveRunAndTheNextMessageIsSent) {
  compose(scenario(R"({"on": "request", "method": "turn/start", "times": 1, "do": [{"op": "drop"}]},)"));
  start();
  showThread();

  type("Tidy the notes");
  ASSERT_TRUE(standInReceivedWhileShown("\"turn/start\"", 1));
  // Past the deadline the page gave the send, which the item reckons on the system clock: the bus's clock
  // goes to where the system clock will be in 60 s, so that later sends still have their time.
  clock_.advance(systemClock_.continuousNow() + 60s - clock_.continuousNow());
  const auto unanswered = messageStates([](const std::string& text) { return text.find("in time") != std::string::npos; });
  EXPECT_EQ(unanswered, "Sent, but the agent did not answer in time; it may have run.");

  type("And once more");
  EXPECT_EQ(agentAnswers(1), "Hello from the stand-in runtime.");
  EXPECT_EQ(standInReceivedCount(R"("text":"And once more")"), 1);
  EXPECT_EQ(messageStates([&](const std::string& text) { return text == unanswered; }), unanswered)
      << "the next message was sent";
}

TEST_F(ConversationLivenessPageTest, AConversationOpenWhenTheRuntimeCrashedGoesOnInItsThreadOnTheRestartedRuntime) {
  const auto crashed = holdOneTurnOfTheThread();

  restartAfterCrash(crashed);
  type("And once more");
  EXPECT_EQ(agentAnswers(2), std::string(kLivenessReply) + std::string(kLivenessReply));
  const auto methods = methodsSinceLastLaunch();
  const auto resumed = std::ranges::find(methods, "thread/resume");
  ASSERT_NE(resumed, methods.end()) << "the restarted runtime was never asked to resume the thread";
  EXPECT_LT(resumed, std::ranges::find(methods, "turn/start")) << "the thread is resumed before its next turn";
  EXPECT_EQ(messageStates([](const std::string& text) { return text.empty(); }), "");
}

TEST_F(ConversationLivenessPageTest, AMessageSentWhileTheRestartedRuntimeResumesTheThreadWaitsForTheResume) {
  const auto crashed = holdOneTurnOfTheThread();
  // The restarted runtime answers the resume only when the test reads its configuration.
  const auto resumed = R"({"thread": {"id": "thread-1", "cwd": )" + quotedJson(workspace().string()) + R"(, "turns": []}})";
  restartAfterCrash(crashed, scenario(R"({"on": "request", "method": "config/read", "do": [
                                        {"op": "release", "label": "resume", "result": )" + resumed + R"(},
                                        {"op": "respond", "result": {}}]},)",
                                      R"({"op": "hold", "label": "resume"})"));
  ASSERT_TRUE(standInReceivedWhileShown("\"thread/resume\"", 2));

  type("And once more");
  // Far longer than a turn the page let through takes to reach the runtime.
  testing::runMainLoopFor(500ms);
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 1) << "no turn reached the runtime before it resumed the thread";
  EXPECT_EQ(messageStates([](const std::string& text) { return !text.empty(); }), "Sending…");

  const auto channel = openChannel(AgentRuntimeDeliveryScope::runtime());
  auto configuration = launch(bus_->executeCommand(AgentRuntimeMethod::configRead, testing::jsonValue("{}"), channel->id(),
                                                   std::nullopt, deadlineIn(30s), std::nullopt));
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return configuration.wait_for(0s) == std::future_status::ready; }, 60s));
  EXPECT_EQ(agentAnswers(2), std::string(kLivenessReply) + std::string(kLivenessReply));
  EXPECT_EQ(messageStates([](const std::string& text) { return text.empty(); }), "");
}

TEST_F(ConversationLivenessPageTest, ARestartedRuntimeThatRefusesTheThreadIsShownWithTheWayOn) {
  const auto crashed = holdOneTurnOfTheThread();

  restartAfterCrash(crashed, scenario("", R"({"op": "respond", "error": {"code": -32600, "message": "thread not found: thread-1"}})"));
  EXPECT_EQ(waitFor("document.querySelector('.banner').hidden ? '' : document.querySelector('.banner span').textContent",
                    [](const std::string& text) { return text.find("restarted") != std::string::npos; }),
            "The restarted agent could not reopen this conversation. Start a new task to go on.");
  const auto methods = methodsSinceLastLaunch();
  EXPECT_NE(std::ranges::find(methods, "thread/resume"), methods.end());
}

}  // namespace
}  // namespace wayfern
