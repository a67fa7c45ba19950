// A conversation held in our page: the page in a real WebKitGTK web view under a virtual display, joined to
// its web item and to the real bus over the stand-in runtime, its commands carried out by the conversation
// commands. A person types in the composer and reads the streamed answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/commands/dispatch/conversation_command_dispatch.hpp"
#include "app/conversation/commands/web_item/conversation_web_item_command_item.hpp"
#include "app/conversation/commands/web_item/testing/page_turn_start.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/conversation/page_bridge/item_bridge/testing/conversation_page_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

class ConversationPageCommandsTest : public testing::ConversationPageFixture {
 protected:
  std::string workspace() const { return (directory_.path() / "workspace").string(); }

  // The stand-in resumes thread-1 in the workspace and answers every turn with a streamed reply;
  // `afterTurn` are its further actions (JSON texts) after the reply.
  std::string scenario(const std::string& afterTurn = "") const {
    return R"({"rules": [
      {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
        {"thread": {"id": "thread-1", "cwd": ")" + workspace() + R"(", "turns": []}}}]},
      {"on": "request", "method": "turn/start", "do": [{"op": "streamReply",
        "deltas": ["Hello", " from the", " stand-in", " runtime."]})" + (afterTurn.empty() ? "" : ", " + afterTurn) + "]}]}";
  }

  void showThread() {
    makeItem("thread-1");
    auto settings = makeSettingsAccess(
        platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})),
        io_.get_executor(), io_.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
    commands_ = std::make_shared<ConversationWebItemCommandItem>(ConversationWebItemCommandItem::Dependencies{
        bridge_, std::move(settings), std::make_shared<AgentSubmissionProvenanceStore>(64), testing::acceptedAccount,
        &systemClock_});
    auto handlers = std::make_shared<ConversationCommandHandlers>();
    for (const auto kind : {ConversationBridgeCommandKind::threadTurnStart, ConversationBridgeCommandKind::threadFirstTurnStart}) {
      handlers->install(kind, [item = commands_](ConversationCommandHandOff handOff) {
        return testing::startTurnOfPage(item, std::move(handOff));
      });
    }
    bridge_->setCommandExecutor([item = commands_, handlers](ConversationBridgeCommand command) {
      return executeBridgeCommand(item, handlers, std::move(command));
    });
    showPage();
  }

  // The agent's messages in the timeline, once there are `count` complete ones.
  std::string agentText(std::size_t count = 1) {
    return waitFor("[...document.querySelectorAll('.entry-agent .markdown')].map((e) => e.textContent.trim()).join('|')",
                   [count](const std::string& text) {
                     std::size_t found = 0;
                     for (auto at = text.find("runtime."); at != std::string::npos; at = text.find("runtime.", at + 1)) ++found;
                     return found >= count;
                   });
  }

  std::shared_ptr<ConversationWebItemCommandItem> commands_;
};

TEST_F(ConversationPageCommandsTest, AMessageTypedInTheComposerStartsATurnAndTheStreamedAnswerAppears) {
  compose(scenario());
  start();
  showThread();
  // Opened on its thread, the page resumes it and reads its history before the person types.
  // (The stand-in's log is read while the main loop runs: the page lives on it.)
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("thread/turns/list") == 1; }, 60s));
  EXPECT_EQ(standInReceivedCount("thread/resume"), 1);
  type("Say hello");
  EXPECT_EQ(agentText(), "Hello from the stand-in runtime.");
  type("And once more");
  EXPECT_EQ(agentText(2), "Hello from the stand-in runtime.|Hello from the stand-in runtime.");

  EXPECT_EQ(standInReceivedCount(R"("text":"Say hello")"), 1);
  EXPECT_EQ(standInReceivedCount(R"("text":"And once more")"), 1);
  EXPECT_EQ(standInReceivedCount("\"turn/start\""), 2);
  EXPECT_EQ(item_->workspaceURL(), std::optional(std::filesystem::path(workspace())));
  EXPECT_FALSE(item_->lastFailure().has_value());
}

TEST_F(ConversationPageCommandsTest, AReopenedConversationIsResumedWithItsHistory) {
  compose(R"({"rules": [
    {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
      {"thread": {"id": "thread-1", "cwd": ")" + workspace() + R"(", "turns": []}}}]},
    {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"nextCursor": null, "data": [
      {"id": "turn-2", "status": "completed", "items": [
        {"id": "u2", "type": "userMessage", "content": [{"type": "text", "text": "Now the tests"}]},
        {"id": "a2", "type": "agentMessage", "text": "All tests pass."}]},
      {"id": "turn-1", "status": "completed", "items": [
        {"id": "u1", "type": "userMessage", "content": [{"type": "text", "text": "Fix the build"}]},
        {"id": "a1", "type": "agentMessage", "text": "The build is fixed."}]}]}}]}]})");
  start();
  showThread();

  EXPECT_EQ(waitFor("[...document.querySelectorAll('.entry-user .bubble, .entry-agent .markdown')]"
                    ".map((entry) => entry.textContent.trim()).join('|')",
                    [](const std::string& text) { return text.find("All tests pass.") != std::string::npos; }),
            "Fix the build|The build is fixed.|Now the tests|All tests pass.") << "oldest first";
  EXPECT_EQ(standInReceivedCount("\"thread/resume\""), 1);
  EXPECT_EQ(standInReceivedCount(R"("sortDirection":"desc")"), 1);
}

TEST_F(ConversationPageCommandsTest, AnApprovalShownInThePageIsAnsweredOnce) {
  compose(scenario(R"({"op": "request", "id": 41, "method": "item/commandExecution/requestApproval",
      "params": {"threadId": "thread-1", "turnId": "stand-in-turn-1", "itemId": "item-1", "command": "make release",
                 "reason": "Writes the bundle outside the workspace."}})"));
  start();
  showThread();
  type("Build the release");
  EXPECT_EQ(waitFor("document.querySelector('.request .request-title')?.textContent ?? ''",
                    [](const std::string& text) { return !text.empty(); }),
            "Run this command?");

  call("document.querySelector('.request .button.primary').click(); return true;");

  EXPECT_EQ(waitFor("document.querySelector('.request.is-settled') !== null", [](const std::string& v) { return v == "true"; }),
            "true");
  ASSERT_TRUE(testing::runMainLoopUntil(
      [&] { return standInReceivedCount(R"({"id":41,"result":{"decision":"accept"}})") == 1; }, 30s));
  testing::runMainLoopFor(200ms);
  EXPECT_EQ(standInReceivedCount(R"("id":41)"), 1) << "the runtime hears the answer once";
}

TEST_F(ConversationPageCommandsTest, ARunningTurnIsSteeredAndStoppedFromTheComposer) {
  // The turn keeps running until the page interrupts it.
  compose(R"({"rules": [
    {"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
      {"thread": {"id": "thread-1", "cwd": ")" + workspace() + R"(", "turns": []}}}]},
    {"on": "request", "method": "turn/start", "do": [
      {"op": "respond", "result": {"turn": {"id": "turn-long", "status": "inProgress"}}},
      {"op": "notify", "method": "turn/started",
       "params": {"threadId": "thread-1", "turn": {"id": "turn-long", "status": "inProgress", "items": []}}}]},
    {"on": "request", "method": "turn/interrupt", "do": [{"op": "respond", "result": {}},
      {"op": "notify", "method": "turn/completed",
       "params": {"threadId": "thread-1", "turn": {"id": "turn-long", "status": "interrupted", "items": []}}}]}]})");
  start();
  showThread();
  type("Refactor the parser");
  ASSERT_EQ(waitFor("document.querySelector('.send').textContent", [](const std::string& text) { return text == "Steer"; }),
            "Steer");

  type("Keep the public names");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("\"turn/steer\"") == 1; }, 30s));
  // One change of the conversation at a time: a stop while the steer is still being settled natively is
  // refused ("Another change is still in progress"), and the person clicks again.
  ASSERT_TRUE(testing::runMainLoopUntil([&] {
    if (standInReceivedCount("\"turn/interrupt\"") == 1) return true;
    call("document.querySelector('.stop').click(); return true;");
    return testing::runMainLoopUntil([&] { return standInReceivedCount("\"turn/interrupt\"") == 1; }, 2s);
  }, 60s));

  EXPECT_EQ(waitFor("document.querySelector('.stop').hidden", [](const std::string& value) { return value == "true"; }),
            "true");
  EXPECT_EQ(standInReceivedCount(R"("expectedTurnId":"turn-long")"), 1);
  EXPECT_EQ(standInReceivedCount(R"("text":"Keep the public names")"), 1);
  EXPECT_EQ(standInReceivedCount(R"({"threadId":"thread-1","turnId":"turn-long"})"), 1) << "the interrupt names the turn";
  EXPECT_EQ(waitFor("document.querySelector('.timeline').textContent.includes('Stopped')",
                    [](const std::string& value) { return value == "true"; }),
            "true");
}

}  // namespace
}  // namespace wayfern
