// The shipped conversations over real pipes, as a person uses them: a long answer stopped or steered while
// it streams, a follow-up queued until it is sent, an edit of a git working folder, an approval, and a
// computer-use turn's program shown as its tool call with an answer in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "stand_ins/app_server/stand_in_process_fixture.hpp"

namespace stand_in {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class ShippedConversationsTest : public ConversationProcessTest {
 protected:
  void SetUp() override {
    child_ = launch(shippedScenario("conversations"));
    handshake(*child_);
  }

  // The items of a turn; none when it has none.
  static foundation::JsonArray itemsOf(const Json& turn) {
    const Json* items = turn.find("items");
    return items && items->ifArray() ? *items->ifArray() : foundation::JsonArray{};
  }

  // The types of a kept turn's items, with the status of those that have one.
  static std::vector<std::string> itemKinds(const Json& turn) {
    std::vector<std::string> kinds;
    for (const Json& item : itemsOf(turn)) {
      const std::string* status = item.findString("status");
      kinds.push_back(*item.findString("type") + (status ? " " + *status : ""));
    }
    return kinds;
  }

  TemporaryDirectory folder_;
};

TEST_F(ShippedConversationsTest, AnInterruptStopsALongStreamedTurnAtOnceWithWhatItHadSaid) {
  const std::string thread = startThread(folder_.path());
  const std::string turn = startTurn(thread, "Tell me a long story");
  // A few words arrive, paced: the answer is still streaming when the person presses Stop.
  for (int delta = 0; delta < 5; ++delta) readNotification("item/agentMessage/delta");
  const auto interrupted = std::chrono::steady_clock::now();
  EXPECT_EQ(foundation::writeJson(*ask("turn/interrupt", R"({"threadId":")" + thread + R"(","turnId":")" + turn + R"("})")
                                       .find("result")),
            "{}");
  const Json completed = readNotification("turn/completed");
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 1s) << "the turn went on streaming after the interrupt";
  EXPECT_EQ(turnOf(completed).findString("status") ? *turnOf(completed).findString("status") : "", "interrupted");
  const std::string partial = streamed();
  EXPECT_TRUE(partial.starts_with("Here is a longer answer")) << partial;
  EXPECT_LT(partial.size(), 400u) << "the whole answer came";
  // The agent message ends with what it had said, and the turn is kept so.
  EXPECT_EQ(itemKinds(turnOf(completed)), (std::vector<std::string>{"userMessage", "agentMessage"}));
  ASSERT_FALSE(itemsOf(turnOf(completed)).empty());
  EXPECT_EQ(*itemsOf(turnOf(completed)).back().findString("text"), partial);

  // Nothing more streams: the next answer comes straight after the completion and the thread's going idle.
  EXPECT_EQ(foundation::writeJson(*readNotification("thread/status/changed").find("params")).value(),
            R"({"status":{"type":"idle"},"threadId":")" + thread + R"("})");
  seen_.clear();
  const Json listed = ask("thread/turns/list", R"({"threadId":")" + thread + R"("})");
  EXPECT_EQ(seen_.size(), 1u) << foundation::writeJson(seen_.front()).value();
  ASSERT_NE(listed.find("result"), nullptr);
  EXPECT_EQ(*listed.find("result")->find("data")->ifArray()->front().findString("status"), "interrupted");
  // An interrupt that comes after the end has nothing left to stop.
  EXPECT_NE(ask("turn/interrupt", R"({"threadId":")" + thread + R"(","turnId":")" + turn + R"("})").find("result"), nullptr);
  EXPECT_NE(ask("turn/interrupt", R"({"threadId":")" + thread + R"(","turnId":"turn-9"})").find("error"), nullptr);
}

TEST_F(ShippedConversationsTest, MessagesSentWhileATurnRunsSteerItOrWaitInTheQueueUntilSent) {
  const std::string thread = startThread(folder_.path());
  const std::string turn = startTurn(thread, "A long answer, please");
  readNotification("item/agentMessage/delta");
  const auto message = [](std::string_view clientID, std::string_view text) {
    return R"("clientUserMessageId":")" + std::string(clientID) + R"(","input":[{"type":"text","text":")" + std::string(text) + R"("}])";
  };
  const auto userMessageCame = [](std::string_view clientID) {
    return [clientID = std::string(clientID)](const Json& event) {
      const Json* params = event.find("params");
      const Json* item = params ? params->find("item") : nullptr;
      return isNotification(event, "item/completed") && item && item->findString("clientId") && *item->findString("clientId") == clientID;
    };
  };

  // Steered: the message joins the running turn at once.
  const Json steered = ask("turn/steer", R"({"threadId":")" + thread + R"(","expectedTurnId":")" + turn + R"(",)" +
                                             message("m-steer", "shorter, please") + "}");
  EXPECT_EQ(foundation::writeJson(*steered.find("result")), R"({"turnId":")" + turn + R"("})");
  EXPECT_EQ(*readUntil(userMessageCame("m-steer")).find("params")->findString("turnId"), turn);
  EXPECT_NE(ask("turn/steer", R"({"threadId":")" + thread + R"(","expectedTurnId":"turn-9",)" + message("m-x", "x") + "}").find("error"),
            nullptr);

  // Queued: it waits, listed, while the turn runs on and after it was stopped.
  const Json queued = ask("thread/queue/add", R"({"threadId":")" + thread + R"(",)" + message("m-later", "Some markdown now") + "}");
  const std::string queuedID = *queued.find("result")->find("queuedSubmission")->findString("id");
  EXPECT_EQ(*queued.find("result")->find("queuedSubmission")->findString("clientUserMessageId"), "m-later");
  ask("turn/interrupt", R"({"threadId":")" + thread + R"(","turnId":")" + turn + R"("})");
  EXPECT_EQ(itemKinds(turnOf(readNotification("turn/completed"))), (std::vector<std::string>{"userMessage", "agentMessage", "userMessage"}))
      << "the items are kept in the order they started";
  const Json listed = ask("thread/queue/list", R"({"threadId":")" + thread + R"("})");
  ASSERT_EQ(listed.find("result")->find("data")->ifArray()->size(), 1u);
  EXPECT_EQ(*listed.find("result")->find("data")->ifArray()->front().findString("id"), queuedID);

  // Sent now: it becomes the next turn, answered by the reply it names.
  seen_.clear();
  const Json sent = ask("thread/queue/start", R"({"threadId":")" + thread + R"("})");
  const std::string next = *sent.find("result")->find("turn")->findString("id");
  EXPECT_NE(next, turn);
  readUntil(userMessageCame("m-later"));
  readUntil([&](const Json&) { return streamed().size() >= 20; });
  EXPECT_TRUE(streamed().starts_with("# A formatted answer")) << streamed();
  EXPECT_TRUE(ask("thread/queue/list", R"({"threadId":")" + thread + R"("})").find("result")->find("data")->ifArray()->empty());
  EXPECT_NE(ask("thread/queue/start", R"({"threadId":")" + thread + R"("})").find("error"), nullptr) << "the queue is empty";
}

TEST_F(ShippedConversationsTest, AnEditChangesAFileOfAGitWorkingFolderAndReportsTheChangeAsTheRuntimeDoes) {
  std::filesystem::create_directory(folder_.path() / ".git");
  const std::string thread = startThread(folder_.path());
  const std::string heading = "# Notes from the stand-in runtime\n\n";
  const std::string line = "- A line the stand-in runtime added when asked to edit.\n";
  const auto change = [](std::string_view type, std::string diff) {
    return Json(foundation::JsonObject{{"diff", Json(std::move(diff))},
                                       {"kind", foundation::JsonObject{{"type", Json(type)}}},
                                       {"path", Json("stand-in-notes.md")}});
  };
  const struct {
    Json expectedChange;
    std::string expectedFile;
  } edits[] = {
      {change("add", heading + line), heading + line},
      // One hunk from the whole old content to the whole new one.
      {change("update", "@@ -1,3 +1,4 @@\n-# Notes from the stand-in runtime\n-\n-" + line +
                            "+# Notes from the stand-in runtime\n+\n+" + line + "+" + line),
       heading + line + line},
  };
  std::vector<std::string> turns;
  for (const auto& [expectedChange, expectedFile] : edits) {
    turns.push_back(startTurn(thread, "Edit the notes"));
    const Json turn = turnOf(readNotification("turn/completed"));
    EXPECT_EQ(itemKinds(turn), (std::vector<std::string>{"userMessage", "fileChange completed", "agentMessage"}));
    ASSERT_EQ(itemsOf(turn).size(), 3u);
    EXPECT_EQ(itemsOf(turn)[1].find("changes")->ifArray()->front(), expectedChange);
    EXPECT_EQ(readTestFile(folder_.path() / "stand-in-notes.md"), expectedFile);
  }
  // The application reads a turn's changes back from its items.
  const Json items = ask("thread/items/list", R"({"threadId":")" + thread + R"(","turnId":")" + turns.front() +
                                                  R"(","limit":100,"sortDirection":"asc","cursor":null})");
  const auto& data = *items.find("result")->find("data")->ifArray();
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(*data[1].findString("turnId"), turns.front());
  EXPECT_EQ(*data[1].find("item")->findString("type"), "fileChange");
  EXPECT_NE(ask("thread/items/list", R"({"threadId":")" + thread + R"(","turnId":"turn-9"})").find("error"), nullptr);
}

TEST_F(ShippedConversationsTest, AnEditOutsideAGitWorkingTreeChangesNothingAndSaysWhy) {
  const std::string thread = startThread(folder_.path());
  startTurn(thread, "edit something");
  const Json turn = turnOf(readNotification("turn/completed"));
  EXPECT_EQ(itemKinds(turn), (std::vector<std::string>{"userMessage", "agentMessage"}));
  EXPECT_TRUE(streamed().starts_with("This conversation's folder, `" + folder_.path().string() + "`, is not in a git working tree"))
      << streamed();
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(ShippedConversationsTest, ThePersonsAnswerToTheApprovalDecidesWhatTheTurnDoes) {
  writeTestFile(folder_.path() / "b.txt", "b");
  std::filesystem::create_directory(folder_.path() / "a");
  const std::string thread = startThread(folder_.path());
  const struct {
    std::string decision;
    std::string status;
    std::vector<std::string> kinds;
    std::string reply;
  } cases[] = {
      {"accept", "completed", {"userMessage", "commandExecution completed", "agentMessage"}, "Above are the entries"},
      {"acceptForSession", "completed", {"userMessage", "commandExecution completed", "agentMessage"}, "Above are the entries"},
      {"decline", "completed", {"userMessage", "commandExecution declined", "agentMessage"}, "Understood: I did not run"},
      {"cancel", "interrupted", {"userMessage"}, ""},
  };
  for (const auto& [decision, status, kinds, reply] : cases) {
    seen_.clear();
    const std::string turn = startTurn(thread, "Approve a command");
    const Json request = readUntil([](const Json& message) { return message.find("id") && message.findString("method"); });
    EXPECT_EQ(*request.findString("method"), "item/commandExecution/requestApproval") << decision;
    const Json& params = *request.find("params");
    EXPECT_EQ(*params.findString("command"), "ls -A");
    EXPECT_EQ(*params.findString("cwd"), folder_.path().string());
    EXPECT_EQ(*params.findString("turnId"), turn);
    child_->write(R"({"id":)" + foundation::writeJson(*request.find("id")).value() + R"(,"result":{"decision":")" + decision + "\"}}\n");
    const Json completed = turnOf(readNotification("turn/completed"));
    EXPECT_EQ(*completed.findString("status"), status) << decision;
    EXPECT_EQ(itemKinds(completed), kinds) << decision;
    EXPECT_TRUE(streamed().starts_with(reply)) << decision << ": " << streamed();
    if (kinds.size() > 1 && kinds[1] == "commandExecution completed") {
      EXPECT_EQ(*itemsOf(completed)[1].findString("aggregatedOutput"), "a\nb.txt\n") << decision;
      EXPECT_EQ(*itemsOf(completed)[1].find("exitCode"), Json(0)) << decision;
    }
  }
}

}  // namespace
// A computer-use turn as a runtime tells it: what it is about to do, the call of the application's tool
// (the item the page draws its card from), and an answer in words; the tool's output, receipt and reports
// to the model stay in the call's item.
class ShippedComputerUseTest : public ConversationProcessTest {
 protected:
  void SetUp() override {
    child_ = launch(shippedScenario("computer-use"));
    handshake(*child_);
  }
};

TEST_F(ShippedComputerUseTest, ATurnShowsItsProgramAsAToolCallAndAnswersInWords) {
  const auto scenario = foundation::readJson(shippedScenario("computer-use")).value();
  const Json& program = scenario.find("conversations")->find("toolCalls")->ifArray()->front();
  TemporaryDirectory folder;
  const std::string thread = startThread(folder.path());
  const std::string turnID = startTurn(thread, "List the windows");

  const Json request = readUntil([](const Json& message) { return message.find("id") && message.findString("method"); });
  ASSERT_EQ(*request.findString("method"), "item/tool/call");
  EXPECT_EQ(streamed(), *program.find("reply")->ifArray()->front().ifString()) << "said before the call";
  const Json started = seen_.at(seen_.size() - 2);
  ASSERT_TRUE(isNotification(started, "item/started"));
  const Json& item = *started.find("params")->find("item");
  EXPECT_EQ(*item.findString("type"), "dynamicToolCall");
  EXPECT_EQ(*item.findString("id"), *request.find("params")->findString("callId"));
  EXPECT_EQ(*item.findString("status"), "inProgress");
  EXPECT_EQ(*item.find("arguments"), *request.find("params")->find("arguments"));

  // The worker's answer: the program's output, its observations and its receipt, as the model gets them.
  const std::string contentItems =
      R"([{"type":"inputText","text":"- 41943042 stand-in-desktop-target \"Target main\""},)"
      R"({"type":"inputText","text":"{\"actionWindowCandidates\":[{\"pid\":7,\"windowId\":41943042}]}"},)"
      R"({"type":"inputText","text":"Computer program completed; 1 native calls. Task completion is not established by this receipt."},)"
      R"({"type":"inputText","text":"{\"computerVisionUsage\":[]}"}])";
  child_->write(R"({"id":)" + foundation::writeJson(*request.find("id")).value() + R"(,"result":{"contentItems":)" +
                     contentItems + R"(,"success":true}})" + "\n");
  const std::size_t before = seen_.size();
  const Json completed = readNotification("turn/completed");
  const auto callCompleted = std::find_if(seen_.begin() + static_cast<std::ptrdiff_t>(before), seen_.end(), [](const Json& message) {
    const Json* params = message.find("params");
    return isNotification(message, "item/completed") && params->find("item")->findString("type") &&
           *params->find("item")->findString("type") == "dynamicToolCall";
  });
  ASSERT_NE(callCompleted, seen_.end()) << "the call's item never completed";
  const Json& answered = *callCompleted->find("params")->find("item");
  EXPECT_EQ(*answered.findString("status"), "completed");
  EXPECT_EQ(foundation::writeJson(*answered.find("contentItems")).value(),
            foundation::writeJson(foundation::readJson(contentItems).value()).value());

  // The answer is words; none of the tool's output is pasted into it.
  const std::string reply = streamed();
  const std::string answer = *program.find("answer")->ifArray()->front().ifString();
  EXPECT_EQ(reply, *program.find("reply")->ifArray()->front().ifString() + answer);
  for (const std::string pasted : {"41943042", "{", "receipt", "native calls"}) EXPECT_EQ(answer.find(pasted), std::string::npos) << answer;
  const Json kept = turnOf(completed);
  std::vector<std::string> kinds;
  for (const Json& each : *kept.find("items")->ifArray()) kinds.push_back(*each.findString("type"));
  EXPECT_EQ(kinds, (std::vector<std::string>{"userMessage", "agentMessage", "dynamicToolCall", "agentMessage"}));
  EXPECT_EQ(*kept.findString("id"), turnID);
}

}  // namespace stand_in
