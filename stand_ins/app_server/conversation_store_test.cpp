#include "stand_ins/app_server/conversation_store.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using foundation::JsonObject;

Json read(std::string_view text) {
  auto value = foundation::readJson(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json());
}

std::string written(const Json& value) { return foundation::writeJson(value).value_or("(unwritable)"); }

class ConversationStoreTest : public ::testing::Test {
 protected:
  // The messages one request gets.
  std::vector<Json> ask(std::string_view method, std::string_view params) { return store_.answer(Json(7), method, read(params)); }
  // The result of the response, which comes first.
  Json result(std::string_view method, std::string_view params) {
    const auto messages = ask(method, params);
    const Json* value = messages.empty() ? nullptr : messages.front().find("result");
    EXPECT_NE(value, nullptr) << method << " " << params << " gave " << (messages.empty() ? "nothing" : written(messages.front()));
    return value ? *value : Json();
  }
  std::string startThread(std::string_view cwd) {
    const Json started = result("thread/start", R"({"cwd":")" + std::string(cwd) + R"("})");
    return *started.find("thread")->findString("id");
  }
  void startTurn(const std::string& thread, std::string_view text) {
    ask("turn/start", R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":")" + std::string(text) + R"("}]})");
  }
  // The listed identifiers, then the next cursor ("null" at the end).
  std::vector<std::string> listed(std::string_view method, std::string_view params) {
    const Json page = result(method, params);
    std::vector<std::string> ids;
    for (const Json& entry : *page.find("data")->ifArray()) ids.push_back(*entry.findString("id"));
    ids.push_back(written(*page.find("nextCursor")));
    return ids;
  }

  ConversationStore store_{ConversationsBehaviour{{"Hi", " there."}, std::nullopt, {}, {}}};
};

// The methods of messages, "response" for a response.
std::vector<std::string> methodsOf(const std::vector<Json>& messages) {
  std::vector<std::string> methods;
  for (const Json& message : messages) methods.push_back(message.findString("method") ? *message.findString("method") : "response");
  return methods;
}

// The reply deltas among messages.
std::vector<std::string> deltasOf(const std::vector<Json>& messages) {
  std::vector<std::string> deltas;
  for (const Json& message : messages) {
    if (message.findString("method") && *message.findString("method") == "item/agentMessage/delta") {
      deltas.push_back(*message.find("params")->findString("delta"));
    }
  }
  return deltas;
}

TEST(ConversationStoreToolCallTest, ATurnShowsItsCallOfTheToolAndRepliesWithItsAnswer) {
  ConversationStore store(
      ConversationsBehaviour{{"The program printed:"},
                             ConversationToolCall{"corvane_talvo_desktop", "js", read(R"json({"code":"emit(42)"})json"),
                                                  std::nullopt, std::nullopt},
                             {},
                             {}});
  const auto thread = *store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})")).at(0).find("result")->find("thread")->findString("id");
  const auto started = store.answer(Json(2), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":"go"}]})"));
  ASSERT_EQ(methodsOf(started), (std::vector<std::string>{"response", "turn/started", "thread/status/changed", "thread/name/updated",
                                                          "item/started", "item/completed", "item/started", "item/tool/call"}));
  // The page draws the call from its item while it runs.
  EXPECT_EQ(written(*started.at(started.size() - 2).find("params")->find("item")),
            R"json({"arguments":{"code":"emit(42)"},"contentItems":null,"id":"turn-1-tool","namespace":"corvane_talvo_desktop","status":"inProgress","success":null,"tool":"js","type":"dynamicToolCall"})json");
  const Json& call = started.back();
  EXPECT_EQ(written(*call.find("params")),
            R"json({"arguments":{"code":"emit(42)"},"callId":"turn-1-tool","namespace":"corvane_talvo_desktop","threadId":")json" + thread +
                R"(","tool":"js","turnId":"turn-1"})");
  const Json id = *call.find("id");
  ASSERT_TRUE(store.awaitsReply(id));

  const auto finished = store.receiveReply(id, read(R"({"contentItems":[{"type":"inputText","text":"42"},{"type":"inputImage","imageUrl":"x"}],"success":true})"), std::nullopt);
  EXPECT_EQ(methodsOf(finished), (std::vector<std::string>{"item/completed", "item/started", "item/agentMessage/delta",
                                                           "item/agentMessage/delta", "item/completed", "turn/completed",
                                                           "thread/status/changed"}));
  EXPECT_EQ(written(*finished.front().find("params")->find("item")),
            R"json({"arguments":{"code":"emit(42)"},"contentItems":[{"text":"42","type":"inputText"},{"imageUrl":"x","type":"inputImage"}],"id":"turn-1-tool","namespace":"corvane_talvo_desktop","status":"completed","success":true,"tool":"js","type":"dynamicToolCall"})json");
  EXPECT_EQ(*finished.at(3).find("params")->findString("delta"), "\n\n42");
  EXPECT_FALSE(store.awaitsReply(id));
  EXPECT_TRUE(store.receiveReply(id, std::nullopt, std::nullopt).empty()) << "a second answer finishes nothing";

  // An error reply is told in the reply.
  const auto next = store.answer(Json(3), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[]})"));
  const auto failed = store.receiveReply(*next.back().find("id"), std::nullopt, read(R"({"code":-32601,"message":"Dynamic tool unavailable"})"));
  EXPECT_EQ(*failed.front().find("params")->find("item")->findString("status"), "failed");
  EXPECT_EQ(*failed.at(3).find("params")->findString("delta"), "\n\nThe tool call failed: Dynamic tool unavailable");
}

// A turn whose call has an answer: the reply before the call, the call's item, then the answer in words,
// or why the tool did not succeed; the tool's texts stay in its item.
TEST(ConversationStoreToolCallTest, WithAnAnswerTheTurnSaysItsReplyBeforeTheCallAndAnswersInWordsAfterIt) {
  ConversationToolCall program{"corvane_talvo_desktop", "js", read(R"json({"code":"emit(42)"})json"),
                               std::vector<std::string>{"Running it."}, std::nullopt, "It ran."};
  ConversationStore store(ConversationsBehaviour{{"Done."}, program, {}, {}});
  const auto thread = *store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})")).at(0).find("result")->find("thread")->findString("id");
  const std::string receipt = "Computer program completed; 1 native calls. Task completion is not established by this receipt.";
  for (const auto& [name, result, error, answer, status] :
       std::vector<std::tuple<std::string, std::optional<Json>, std::optional<Json>, std::string, std::string>>{
           {"succeeded", read(R"({"contentItems":[{"type":"inputText","text":"42"},{"type":"inputText","text":")" + receipt +
                              R"("}],"success":true})"),
            std::nullopt, "It ran.", "completed"},
           {"stopped on its error", read(R"({"contentItems":[{"type":"inputText","text":"Program error: no window"}],"success":false})"),
            std::nullopt, "The tool reported a failure; what it answered is in its call above.", "failed"},
           {"unanswered", std::nullopt, read(R"({"code":-32601,"message":"Dynamic tool unavailable"})"),
            "The tool call failed: Dynamic tool unavailable", "failed"}}) {
    SCOPED_TRACE(name);
    const auto started = store.answer(Json(2), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[]})"));
    ASSERT_EQ(methodsOf(started).back(), "item/tool/call");
    EXPECT_EQ(deltasOf(started), (std::vector<std::string>{"Running it."})) << "the reply comes before the call";
    const auto finished = store.receiveReply(*started.back().find("id"), result, error);
    std::string said;
    for (const auto& delta : deltasOf(finished)) said += delta;
    EXPECT_EQ(said, answer);
    const Json& turn = *finished.at(finished.size() - 2).find("params")->find("turn");
    std::vector<std::string> kinds;
    for (const Json& item : *turn.find("items")->ifArray()) kinds.push_back(*item.findString("type"));
    EXPECT_EQ(kinds, (std::vector<std::string>{"userMessage", "agentMessage", "dynamicToolCall", "agentMessage"}));
    const Json& call = turn.find("items")->ifArray()->at(2);
    EXPECT_EQ(*call.findString("status"), status);
    EXPECT_EQ(written(*call.find("contentItems")), result ? written(*result->find("contentItems")) : "null");
  }

  // Interrupted while the tool runs: the request is withdrawn and the call ends, failed, with the turn.
  const auto started = store.answer(Json(3), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[]})"));
  const auto turnID = *started.front().find("result")->find("turn")->findString("id");
  const auto ended = store.answer(Json(4), "turn/interrupt", read(R"({"threadId":")" + thread + R"(","turnId":")" + turnID + R"("})"));
  EXPECT_EQ(methodsOf(ended), (std::vector<std::string>{"response", "serverRequest/resolved", "item/completed", "turn/completed",
                                                        "thread/status/changed"}));
  EXPECT_EQ(*ended.at(2).find("params")->find("item")->findString("status"), "failed");
  EXPECT_FALSE(store.awaitsReply(*started.back().find("id")));
}

TEST(ConversationStoreToolCallTest, EachTurnOfAThreadCallsTheNextToolThenNoneOnceAllWereCalled) {
  ConversationStore store(
      ConversationsBehaviour{{"Done."},
                             std::nullopt,
                             {ConversationToolCall{"corvane_talvo_desktop", "js", read(R"json({"code":"first"})json"),
                                                   std::vector<std::string>{"Step 1:"}, std::nullopt},
                              ConversationToolCall{"corvane_talvo_desktop", "js", read(R"json({"code":"second"})json"),
                                                   std::nullopt, std::nullopt}},
                             {}});
  const auto startThread = [&] {
    return *store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})")).at(0).find("result")->find("thread")->findString("id");
  };
  const auto startTurn = [&](const std::string& thread) {
    return store.answer(Json(2), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":"next"}]})"));
  };
  const auto codeOf = [](const std::vector<Json>& messages) {
    return *messages.back().find("params")->find("arguments")->findString("code");
  };
  const auto answered = read(R"({"contentItems":[{"type":"inputText","text":"ran"}],"success":true})");

  const auto thread = startThread();
  const auto first = startTurn(thread);
  EXPECT_EQ(codeOf(first), "first");
  EXPECT_EQ(deltasOf(store.receiveReply(*first.back().find("id"), answered, std::nullopt)),
            (std::vector<std::string>{"Step 1:", "\n\nran"}));
  // Another thread starts from the first tool again, while this one goes on to the second.
  const auto other = startTurn(startThread());
  EXPECT_EQ(codeOf(other), "first");
  const auto second = startTurn(thread);
  EXPECT_EQ(codeOf(second), "second");
  EXPECT_EQ(deltasOf(store.receiveReply(*second.back().find("id"), answered, std::nullopt)),
            (std::vector<std::string>{"Done.", "\n\nran"}));
  // Every tool was called: the turn replies at once.
  const auto third = startTurn(thread);
  EXPECT_EQ(methodsOf(third).back(), "thread/status/changed");
  EXPECT_EQ(deltasOf(third), (std::vector<std::string>{"Done."}));
}

TEST(ConversationStoreToolCallTest, AReplyNamedByTheMessageCallsItsToolEveryTimeItIsNamedInAnyTurn) {
  const auto program = [](std::string_view code) {
    return ConversationToolCall{"corvane_talvo_desktop", "js", read(R"json({"code":")json" + std::string(code) + R"json("})json"),
                                std::nullopt, std::nullopt};
  };
  ConversationStore store(ConversationsBehaviour{{"Nothing to run."},
                                                 std::nullopt,
                                                 {},
                                                 {{{"press"}, "Pressed:", {}, std::nullopt, std::nullopt, program("press()")},
                                                  {{"type"}, "Typed:", {}, std::nullopt, std::nullopt, program("type()")}}});
  const auto thread = *store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})")).at(0).find("result")->find("thread")->findString("id");
  const auto startTurn = [&](std::string_view text) {
    return store.answer(Json(2), "turn/start",
                        read(R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":")" + std::string(text) + R"("}]})"));
  };
  const auto answered = read(R"({"contentItems":[{"type":"inputText","text":"ran"}],"success":true})");

  // Named in any turn, in any order, as often as the person asks: the turn's own tool, then its text
  // before the tool's answer.
  for (const auto& [message, code, deltas] :
       std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>{
           {"Type it", "type()", {"Typed:", "\n\nran"}},
           {"Press the button", "press()", {"Pressed:", "\n\nran"}},
           {"press again", "press()", {"Pressed:", "\n\nran"}}}) {
    SCOPED_TRACE(message);
    const auto started = startTurn(message);
    ASSERT_EQ(methodsOf(started).back(), "item/tool/call");
    EXPECT_EQ(*started.back().find("params")->find("arguments")->findString("code"), code);
    EXPECT_EQ(deltasOf(store.receiveReply(*started.back().find("id"), answered, std::nullopt)), deltas);
  }
  // A message that names none calls no tool.
  const auto plain = startTurn("Hello");
  EXPECT_EQ(methodsOf(plain).back(), "thread/status/changed");
  EXPECT_EQ(deltasOf(plain), (std::vector<std::string>{"Nothing to run."}));
}

TEST(ConversationStorePacedTest, APacedReplyStreamsEachWordWhenItIsDueAndAcknowledgesAMessageSteeredInAfterIt) {
  using namespace std::chrono_literals;
  RunningTurn::TimePoint now{};
  ConversationStore store(ConversationsBehaviour{{"Default."}, std::nullopt, {}, {{{"long"}, "one two three", 100ms, std::nullopt, std::nullopt, std::nullopt}}},
                          [&] { return now; });
  const auto thread = *store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})")).at(0).find("result")->find("thread")->findString("id");
  const auto started = store.answer(Json(2), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":"a long one"}]})"));
  EXPECT_EQ(methodsOf(started), (std::vector<std::string>{"response", "turn/started", "thread/status/changed", "thread/name/updated",
                                                          "item/started", "item/completed", "item/started"}));
  EXPECT_EQ(store.nextDue(), now + 100ms);
  EXPECT_TRUE(store.advance().empty()) << "nothing is due yet";

  now += 100ms;
  const auto first = store.advance();
  ASSERT_EQ(methodsOf(first), (std::vector<std::string>{"item/agentMessage/delta"}));
  EXPECT_EQ(*first.front().find("params")->findString("delta"), "one ");
  EXPECT_EQ(store.nextDue(), now + 100ms);

  const auto steered = store.answer(Json(3), "turn/steer", read(R"({"threadId":")" + thread +
                                                                R"(","expectedTurnId":"turn-1","input":[{"type":"text","text":"shorter"}]})"));
  EXPECT_EQ(methodsOf(steered), (std::vector<std::string>{"response", "item/started", "item/completed"}));

  now += 250ms;  // late: what was due meanwhile comes at once
  const auto rest = store.advance();
  EXPECT_EQ(methodsOf(rest), (std::vector<std::string>{"item/agentMessage/delta", "item/agentMessage/delta", "item/completed",
                                                       "item/started", "item/agentMessage/delta", "item/completed", "turn/completed",
                                                       "thread/status/changed"}));
  EXPECT_EQ(*rest.at(5).find("params")->find("item")->findString("text"), "Noted: you added “shorter”.");
  EXPECT_EQ(store.nextDue(), std::nullopt);
  const Json kept = *store.answer(Json(4), "thread/read", read(R"({"threadId":")" + thread + R"("})")).at(0).find("result")->find("thread");
  const auto& items = *kept.find("turns")->ifArray()->front().find("items")->ifArray();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(*items[1].findString("text"), "one two three");
  EXPECT_EQ(*items[2].findString("id"), "turn-1-steer-1");
}

// The thread's status and name changes among messages, each as "method params".
std::vector<std::string> threadChanges(const std::vector<Json>& messages) {
  std::vector<std::string> changes;
  for (const Json& message : messages) {
    const std::string* method = message.findString("method");
    if (method && (*method == "thread/status/changed" || *method == "thread/name/updated")) {
      changes.push_back(*method + " " + written(*message.find("params")));
    }
  }
  return changes;
}

TEST(ConversationStoreThreadStatusTest, AThreadIsActiveWhileATurnRunsAndIdleOnceItEndsHoweverItEnds) {
  using namespace std::chrono_literals;
  RunningTurn::TimePoint now{};
  ConversationStore store(
      ConversationsBehaviour{{"Done."}, std::nullopt, {},
                             {{{"long"}, "one two", 100ms, std::nullopt, std::nullopt, std::nullopt},
                              {{"approve"}, "Listed.", 0ms, FolderListingApproval{"List the folder?", "Not listed."}, std::nullopt, std::nullopt}}},
      [&] { return now; });
  const auto startThread = [&] {
    const auto started = store.answer(Json(1), "thread/start", read(R"({"cwd":"/w"})"));
    EXPECT_EQ(*started.at(1).findString("method"), "thread/started");
    return *started.at(1).find("params")->find("thread")->findString("id");
  };
  const auto listedStatus = [&](const std::string& thread) {
    const Json page = *store.answer(Json(2), "thread/list", read("{}")).at(0).find("result");
    for (const Json& record : *page.find("data")->ifArray()) {
      if (*record.findString("id") == thread) return written(*record.find("status"));
    }
    return std::string("(not listed)");
  };
  const auto startTurn = [&](const std::string& thread, std::string_view text) {
    return store.answer(Json(3), "turn/start", read(R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":")" +
                                                    std::string(text) + R"("}]})"));
  };
  const struct {
    std::string message;
    std::function<std::vector<Json>(const std::string& thread, const std::vector<Json>& started)> end;
  } cases[] = {
      {"Hello", [](const std::string&, const std::vector<Json>&) { return std::vector<Json>{}; }},
      {"A long one", [&](const std::string&, const std::vector<Json>&) { now += 1s; return store.advance(); }},
      {"A long one, stopped",
       [&](const std::string& thread, const std::vector<Json>& started) {
         const std::string turn = *started.front().find("result")->find("turn")->findString("id");
         return store.answer(Json(4), "turn/interrupt", read(R"({"threadId":")" + thread + R"(","turnId":")" + turn + R"("})"));
       }},
      {"Approve a listing, then cancel",
       [&](const std::string&, const std::vector<Json>& started) {
         return store.receiveReply(*started.back().find("id"), read(R"({"decision":"cancel"})"), std::nullopt);
       }},
  };
  for (const auto& [message, end] : cases) {
    const std::string thread = startThread();
    EXPECT_EQ(listedStatus(thread), R"({"type":"idle"})") << message;
    const auto started = startTurn(thread, message);
    const bool runsOn = methodsOf(started).back() != "thread/status/changed";
    if (runsOn) {
      EXPECT_EQ(listedStatus(thread), R"({"activeFlags":[],"type":"active"})") << message;
    }
    auto messages = started;
    const auto ended = end(thread, started);
    messages.insert(messages.end(), ended.begin(), ended.end());
    EXPECT_EQ(threadChanges(messages),
              (std::vector<std::string>{R"(thread/status/changed {"status":{"activeFlags":[],"type":"active"},"threadId":")" + thread + R"("})",
                                        R"(thread/name/updated {"threadId":")" + thread + R"(","threadName":")" + message + R"("})",
                                        R"(thread/status/changed {"status":{"type":"idle"},"threadId":")" + thread + R"("})"}))
        << message;
    EXPECT_EQ(methodsOf(messages).back(), "thread/status/changed") << message << ": the thread is idle once the turn ended";
    EXPECT_EQ(listedStatus(thread), R"({"type":"idle"})") << message;
  }
}

TEST_F(ConversationStoreTest, ThreadsItMadeAreListedNewestFirstAPageAtATime) {
  EXPECT_EQ(listed("thread/list", "{}"), (std::vector<std::string>{"null"}));
  const auto first = startThread("/work/a");
  const auto second = startThread("/work/a");
  const auto third = startThread("/work/b");
  startTurn(first, "Tidy the notes");  // the newest activity now

  const struct {
    std::string params;
    std::vector<std::string> expected;
  } cases[] = {
      {R"({"limit":2,"sortKey":"recency_at","sortDirection":"desc"})", {first, third, "\"2\""}},
      {R"({"limit":2,"cursor":"2"})", {second, "null"}},
      {R"({"cwd":["/work/b"]})", {third, "null"}},
      {R"({"cwd":["/work/a","/work/c"],"limit":1})", {first, "\"1\""}},
      {R"({"searchTerm":"notes"})", {first, "null"}},
      {R"({"archived":true})", {"null"}},
  };
  for (const auto& [params, expected] : cases) EXPECT_EQ(listed("thread/list", params), expected) << params;

  const auto refused = ask("thread/list", R"({"cursor":"x"})");
  EXPECT_EQ(written(refused.at(0)), R"({"error":{"code":-32602,"message":"unknown cursor \"x\""},"id":7})");
}

TEST_F(ConversationStoreTest, ATurnIsStreamedThenKeptForResumeAndHistory) {
  const auto started = ask("thread/start", R"({"cwd":"/work/a","model":"m"})");
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(*started.at(0).find("result")->findString("cwd"), "/work/a");
  EXPECT_EQ(*started.at(1).findString("method"), "thread/started");
  const std::string thread = *started.at(0).find("result")->find("thread")->findString("id");

  const auto turn = ask("turn/start", R"({"threadId":")" + thread +
                                          R"(","clientUserMessageId":"m-1","input":[{"type":"text","text":"Tidy the notes"},{"type":"text","text":"sent at noon"}]})");
  std::vector<std::string> methods;
  std::string streamed;
  for (const Json& message : turn) {
    const std::string* method = message.findString("method");
    methods.push_back(method ? *method : "(response)");
    if (method && *method == "item/agentMessage/delta") streamed += *message.find("params")->findString("delta");
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"(response)", "turn/started", "thread/status/changed", "thread/name/updated",
                                               "item/started", "item/completed", "item/started", "item/agentMessage/delta",
                                               "item/agentMessage/delta", "item/completed", "turn/completed",
                                               "thread/status/changed"}));
  EXPECT_EQ(streamed, "Hi there.");
  EXPECT_EQ(*turn.at(0).find("result")->find("turn")->findString("status"), "inProgress");

  for (const char* method : {"thread/resume", "thread/read"}) {
    const Json resumed = result(method, R"({"threadId":")" + thread + R"("})");
    const Json& record = *resumed.find("thread");
    EXPECT_EQ(*record.findString("preview"), "Tidy the notes") << method;
    ASSERT_EQ(record.find("turns")->ifArray()->size(), 1u) << method;
    const Json& items = *record.find("turns")->ifArray()->front().find("items");
    EXPECT_EQ(written(items),
              R"([{"clientId":"m-1","content":[{"text":"Tidy the notes","type":"text"},{"text":"sent at noon","type":"text"}],)"
              R"("id":"turn-1-user","type":"userMessage"},)"
              R"({"id":"turn-1-agent","text":"Hi there.","type":"agentMessage"}])")
        << method;
  }
  startTurn(thread, "And the list");
  EXPECT_EQ(listed("thread/turns/list", R"({"threadId":")" + thread + R"(","limit":1,"sortDirection":"desc"})"),
            (std::vector<std::string>{"turn-2", "\"1\""}));
  EXPECT_EQ(listed("thread/turns/list", R"({"threadId":")" + thread + R"(","sortDirection":"asc"})"),
            (std::vector<std::string>{"turn-1", "turn-2", "null"}));
}

TEST_F(ConversationStoreTest, AThreadGivenBackCanBeResumedAgain) {
  const auto thread = startThread("/work/a");
  EXPECT_EQ(written(result("thread/unsubscribe", R"({"threadId":")" + thread + R"("})")), R"({"status":"unsubscribed"})");
  EXPECT_EQ(written(result("thread/unsubscribe", R"({"threadId":"thread-9"})")), R"({"status":"notLoaded"})");
  EXPECT_EQ(*result("thread/resume", R"({"threadId":")" + thread + R"("})").find("thread")->findString("id"), thread);
}

TEST_F(ConversationStoreTest, ArchivingMovesAThreadBetweenTheListsAndDeletingForgetsIt) {
  const auto first = startThread("/work/a");
  const auto second = startThread("/work/a");
  const struct {
    std::string method;
    std::string thread;
    std::string notified;
    std::vector<std::string> listed;
    std::vector<std::string> archived;
  } steps[] = {
      {"thread/archive", first, "thread/archived", {second, "null"}, {first, "null"}},
      {"thread/archive", first, "thread/archived", {second, "null"}, {first, "null"}},
      {"thread/unarchive", first, "thread/unarchived", {second, first, "null"}, {"null"}},
      {"thread/delete", second, "thread/deleted", {first, "null"}, {"null"}},
  };
  for (const auto& step : steps) {
    const auto answer = ask(step.method, R"({"threadId":")" + step.thread + R"("})");
    ASSERT_EQ(answer.size(), 2u) << step.method;
    EXPECT_EQ(written(answer.at(0)), R"({"id":7,"result":{}})") << step.method;
    EXPECT_EQ(written(answer.at(1)), R"({"method":")" + step.notified + R"(","params":{"threadId":")" + step.thread + R"("}})");
    EXPECT_EQ(listed("thread/list", "{}"), step.listed) << step.method;
    EXPECT_EQ(listed("thread/list", R"({"archived":true})"), step.archived) << step.method;
  }
  // An archived thread can still be read.
  ask("thread/archive", R"({"threadId":")" + first + R"("})");
  EXPECT_EQ(*result("thread/read", R"({"threadId":")" + first + R"("})").find("thread")->findString("id"), first);
}

TEST_F(ConversationStoreTest, AThreadItNeverMadeIsRefused) {
  startThread("/work/a");
  for (const char* method : {"turn/start", "turn/interrupt", "turn/steer", "thread/resume", "thread/read", "thread/turns/list",
                             "thread/items/list", "thread/queue/add", "thread/queue/start", "thread/archive", "thread/unarchive",
                             "thread/delete"}) {
    const auto answer = ask(method, R"({"threadId":"thread-9"})");
    ASSERT_EQ(answer.size(), 1u) << method;
    EXPECT_EQ(written(answer.front()), R"({"error":{"code":-32600,"message":"thread not found: thread-9"},"id":7})") << method;
  }
}

}  // namespace
}  // namespace stand_in
