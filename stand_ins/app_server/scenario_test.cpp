#include "stand_ins/app_server/scenario.hpp"

#include <gtest/gtest.h>

#include <string>

#include "stand_ins/app_server/stand_in_process_fixture.hpp"

namespace stand_in {
namespace {

Scenario parsedScenario(std::string_view text) {
  auto scenario = parseScenarioText(text);
  EXPECT_TRUE(scenario.has_value()) << (scenario ? "" : scenario.error().description);
  return scenario.value_or(Scenario{});
}

Action onlyAction(std::string_view actionText, std::string_view on = "request") {
  const auto scenario =
      parsedScenario(R"({"rules":[{"on":")" + std::string(on) + R"(","do":[)" + std::string(actionText) + "]}]}");
  EXPECT_EQ(scenario.rules.size(), 1u);
  EXPECT_EQ(scenario.rules.at(0).actions.size(), 1u);
  return scenario.rules.at(0).actions.at(0);
}

TEST(Scenario, EmptyDocumentGivesTheDefaults) {
  const auto scenario = parsedScenario("{}");
  EXPECT_TRUE(scenario.requireHandshake);
  EXPECT_EQ(scenario.version, VersionAnswer{});
  EXPECT_EQ(scenario.version.output, "vaded-app-server 0.156.0\n");
  EXPECT_TRUE(scenario.rules.empty());
}

TEST(Scenario, ReadsTheVersionAnswer) {
  const auto scenario =
      parsedScenario(R"({"version":{"output":"vaded-app-server 0.156.1","stderr":"noise","status":3,"hang":true}})");
  EXPECT_EQ(scenario.version, (VersionAnswer{"vaded-app-server 0.156.1", "noise", 3, true}));
}

TEST(Scenario, ReadsRuleTriggersAndFilters) {
  const auto scenario = parsedScenario(R"({"requireHandshake":false,"rules":[
    {"on":"start","do":[]},
    {"on":"request","method":"thread/start","times":2,"do":[]},
    {"on":"notification","method":"initialized","do":[]},
    {"on":"reply","id":"abc","do":[]},
    {"on":"reply","id":7,"do":[]},
    {"on":"inputClosed","do":[]}]})");
  EXPECT_FALSE(scenario.requireHandshake);
  ASSERT_EQ(scenario.rules.size(), 6u);
  EXPECT_EQ(scenario.rules[0].on, Trigger::start);
  EXPECT_EQ(scenario.rules[1].on, Trigger::request);
  EXPECT_EQ(scenario.rules[1].method, "thread/start");
  EXPECT_EQ(scenario.rules[1].times, 2u);
  EXPECT_EQ(scenario.rules[2].on, Trigger::notification);
  EXPECT_EQ(scenario.rules[3].id, Json("abc"));
  EXPECT_EQ(scenario.rules[4].id, Json(7));
  EXPECT_EQ(scenario.rules[5].on, Trigger::inputClosed);
  EXPECT_FALSE(scenario.rules[0].times.has_value());
}

TEST(Scenario, ReadsEveryAction) {
  const foundation::JsonObject params{{"a", Json(1)}};
  const struct {
    std::string text;
    Action expected;
  } cases[] = {
      {R"({"op":"notify","method":"m","params":{"a":1}})", NotifyAction{"m", Json(params)}},
      {R"({"op":"notify","method":"m"})", NotifyAction{"m", std::nullopt}},
      {R"({"op":"notify","method":"m","params":null})", NotifyAction{"m", Json()}},
      {R"({"op":"request","id":"s-1","method":"m"})", ServerRequestAction{Json("s-1"), "m", std::nullopt}},
      {R"({"op":"request","id":2.5,"method":"m","params":[]})",
       ServerRequestAction{Json(2.5), "m", Json(foundation::JsonArray{})}},
      {R"({"op":"respond"})", RespondAction{}},
      {R"({"op":"respond","result":null})", RespondAction{{Answer::Kind::result, Json()}}},
      {R"({"op":"respond","merge":{"a":1}})", RespondAction{{Answer::Kind::merge, Json(params)}}},
      {R"({"op":"respond","error":{"a":1}})", RespondAction{{Answer::Kind::error, Json(params)}}},
      {R"({"op":"hold"})", HoldAction{""}},
      {R"({"op":"hold","label":"slow"})", HoldAction{"slow"}},
      {R"({"op":"drop"})", DropAction{}},
      {R"({"op":"raw","line":""})", RawAction{"", true}},
      {R"({"op":"raw","base64":"/wA=","newline":false})", RawAction{std::string("\xff\0", 2), false}},
      {R"({"op":"longLine","bytes":5})", LongLineAction{5, std::nullopt, true}},
      {R"({"op":"longLine","bytes":100,"method":"m","newline":false})", LongLineAction{100, "m", false}},
      {R"({"op":"flood","count":3})", FloodAction{3, 300, "stand-in/flood", std::nullopt, std::nullopt}},
      {R"({"op":"flood","count":3,"bytes":10,"method":"f"})", FloodAction{3, 10, "f", std::nullopt, std::nullopt}},
      {R"({"op":"flood","count":3,"threadId":"thr_1"})", FloodAction{3, 300, "stand-in/flood", "thr_1", std::nullopt}},
      {R"({"op":"flood","count":3,"perSecond":10000})", FloodAction{3, 300, "stand-in/flood", std::nullopt, 10000}},
      {R"({"op":"stderr","text":"t"})", StandardErrorAction{"t"}},
      {R"({"op":"stderr","bytes":3})", StandardErrorAction{"eee\n"}},
      {R"({"op":"closeOutput"})", CloseOutputAction{}},
      {R"({"op":"ignoreSigterm"})", IgnoreSigtermAction{}},
      {R"({"op":"stopReading"})", StopReadingAction{}},
      {R"({"op":"exit"})", ExitAction{0}},
      {R"({"op":"exit","status":255})", ExitAction{255}},
      {R"({"op":"hang"})", HangAction{}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(onlyAction(text), expected) << text;
  }
  EXPECT_EQ(onlyAction(R"({"op":"release"})", "start"), Action(ReleaseAction{std::nullopt, {}}));
  EXPECT_EQ(onlyAction(R"({"op":"release","label":"slow","result":1})", "reply"),
            Action(ReleaseAction{"slow", {Answer::Kind::result, Json(1)}}));
}

TEST(Scenario, FailuresNameThePlaceAndTheFault) {
  const struct {
    std::string text;
    std::string description;
  } cases[] = {
      {"[]", "must be an object"},
      {"{", "not valid JSON: "},
      {R"({"rule":[]})", "rule: is not a known member here"},
      {R"({"requireHandshake":1})", "requireHandshake: must be true or false"},
      {R"({"version":{"status":256}})", "version.status: must be an integer from 0 to 255"},
      {R"({"version":{"output":1}})", "version.output: must be a string"},
      {R"({"rules":{}})", "rules: must be an array of rules"},
      {R"({"rules":[{"do":[]}]})", "rules.0.on: is missing"},
      {R"({"rules":[{"on":"later","do":[]}]})", "rules.0.on: unknown trigger \"later\""},
      {R"({"rules":[{"on":"start"}]})", "rules.0.do: is missing"},
      {R"({"rules":[{"on":"start","method":"m","do":[]}]})",
       "rules.0.method: filters only request and notification rules"},
      {R"({"rules":[{"on":"request","id":1,"do":[]}]})", "rules.0.id: filters only reply rules"},
      {R"({"rules":[{"on":"request","method":"","do":[]}]})", "rules.0.method: must not be empty"},
      {R"({"rules":[{"on":"request","times":-1,"do":[]}]})", "rules.0.times: must be a non-negative integer"},
      {R"({"rules":[{"on":"start","do":[{"op":"notfy"}]}]})", "rules.0.do.0.op: unknown op \"notfy\""},
      {R"({"rules":[{"on":"start","do":[{"op":"notify","method":"m","param":{}}]}]})",
       "rules.0.do.0.param: is not a known member here"},
      {R"({"rules":[{"on":"start","do":[{"op":"request","method":"m"}]}]})", "rules.0.do.0.id: is missing"},
      {R"({"rules":[{"on":"start","do":[{"op":"respond"}]}]})",
       "rules.0.do.0: only a request rule can respond, hold or drop"},
      {R"({"rules":[{"on":"request","do":[{"op":"hold"},{"op":"respond"}]}]})",
       "rules.0.do.1: a request is answered once: one respond, hold or drop"},
      {R"({"rules":[{"on":"request","do":[{"op":"respond","result":1,"error":{}}]}]})",
       "rules.0.do.0: takes at most one of \"result\", \"merge\" and \"error\""},
      {R"({"rules":[{"on":"request","do":[{"op":"respond","merge":[]}]}]})", "rules.0.do.0.merge: must be an object"},
      {R"({"rules":[{"on":"start","do":[{"op":"raw"}]}]})",
       "rules.0.do.0: takes exactly one of \"line\" and \"base64\""},
      {R"({"rules":[{"on":"start","do":[{"op":"raw","base64":"*"}]}]})", "rules.0.do.0.base64: is not valid base64"},
      {R"({"rules":[{"on":"start","do":[{"op":"longLine","bytes":10,"method":"m"}]}]})",
       "rules.0.do.0.bytes: is too small for a notification with that method (at least 26)"},
      {R"({"rules":[{"on":"start","do":[{"op":"flood"}]}]})", "rules.0.do.0.count: is missing"},
      {R"({"rules":[{"on":"start","do":[{"op":"flood","count":1,"perSecond":0}]}]})",
       "rules.0.do.0.perSecond: must be at least 1"},
      {R"({"rules":[{"on":"start","do":[{"op":"stderr"}]}]})",
       "rules.0.do.0: takes exactly one of \"text\" and \"bytes\""},
      {R"({"rules":[{"on":"start","do":[{"op":"exit","status":-1}]}]})",
       "rules.0.do.0.status: must be an integer from 0 to 255"},
      {R"({"conversations":true})", "conversations: must be an object"},
      {R"({"conversations":{}})", "conversations.reply: must be a non-empty array of strings"},
      {R"({"conversations":{"reply":["a"],"replys":[]}})", "conversations.replys: is not a known member here"},
      {R"({"conversations":{"reply":["a"],"replies":[{"text":["b"]}]}})",
       "conversations.replies.0.words: must be a non-empty array"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":[""],"text":["b"]}]}})",
       "conversations.replies.0.words: must not hold an empty word"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"pace":10001}]}})",
       "conversations.replies.0.pace: must be at most 10000 milliseconds"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"edit":{"file":"../x","appended":["l"],"outsideGit":["n"]}}]}})",
       "conversations.replies.0.edit.file: must be the name of a file in the working folder itself"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"edit":{"file":".GIT","appended":["l"],"outsideGit":["n"]}}]}})",
       "conversations.replies.0.edit.file: must be the name of a file in the working folder itself"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"edit":{"file":"n.md","outsideGit":["n"]}}]}})",
       "conversations.replies.0.edit.appended: must be a non-empty array"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"approval":{"declined":["n"]}}]}})",
       "conversations.replies.0.approval.reason: is missing"},
      {R"({"conversations":{"reply":["a"],"toolCall":{"arguments":{}}}})", "conversations.toolCall.tool: is missing"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"toolCall":{"tool":"js"}}]}})",
       "conversations.replies.0.toolCall.arguments: is required"},
      {R"({"conversations":{"reply":["a"],"replies":[{"words":["w"],"text":["b"],"toolCall":{"tool":"js","arguments":{},"reply":["c"]}}]}})",
       "conversations.replies.0.toolCall: takes no \"reply\": the entry's \"text\" comes before the tool's answer"},
      {R"({"conversations":{"reply":["a"],"toolCall":{"tool":"js"}}})",
       "conversations.toolCall.arguments: is required"},
      {R"({"conversations":{"reply":["a"],"toolCall":{"tool":"js","arguments":{},"answer":"Done."}}})",
       "conversations.toolCall.answer: must be a non-empty array of strings"},
      {R"({"conversations":{"reply":["a"],"toolCall":{"tool":"js","arguments":{}},"toolCalls":[]}})",
       "conversations: takes at most one of \"toolCall\" and \"toolCalls\""},
      {R"({"conversations":{"reply":["a"],"toolCalls":[]}})",
       "conversations.toolCalls: must be a non-empty array of tool calls"},
      {R"({"conversations":{"reply":["a"],"toolCalls":[{"tool":"js","arguments":{}},{"arguments":{}}]}})",
       "conversations.toolCalls.1.tool: is missing"},
      {R"({"conversations":{"reply":["a"],"toolCalls":[{"tool":"js","arguments":{},"reply":[]}]}})",
       "conversations.toolCalls.0.reply: must be a non-empty array of strings"},
      {R"({"conversations":{"reply":["a"],"toolCall":{"namespace":"n","mcpServer":"m","tool":"t","arguments":{}}}})",
       "conversations.toolCall: takes at most one of \"namespace\" and \"mcpServer\""},
  };
  for (const auto& [text, description] : cases) {
    const auto scenario = parseScenarioText(text);
    ASSERT_FALSE(scenario.has_value()) << text;
    EXPECT_TRUE(scenario.error().description.starts_with(description))
        << text << " gave: " << scenario.error().description;
  }
}

TEST(Scenario, AConversationToolCallIsReadWithItsArgumentsAsGiven) {
  const auto scenario = parsedScenario(
      R"json({"conversations":{"reply":["a"],"toolCall":{"namespace":"corvane_talvo_desktop","tool":"js","arguments":{"code":"emit(1)"}}}})json");
  ASSERT_TRUE(scenario.conversations && scenario.conversations->toolCall);
  EXPECT_EQ(*scenario.conversations->toolCall,
            (ConversationToolCall{"corvane_talvo_desktop", "js", foundation::JsonObject{{"code", Json("emit(1)")}},
                                  std::nullopt, std::nullopt}));
}

TEST(Scenario, ConversationToolCallsAreReadInOrderEachWithItsOwnReplyWhenGiven) {
  const auto scenario = parsedScenario(R"json({"conversations":{"reply":["a"],"toolCalls":[
    {"namespace":"corvane_talvo_desktop","tool":"js","arguments":{"code":"emit(1)"},"reply":["First:"]},
    {"tool":"other","arguments":[2]},
    {"tool":"js","arguments":{},"answer":["It ran;","it said so."]}]}})json");
  ASSERT_TRUE(scenario.conversations);
  EXPECT_EQ(scenario.conversations->toolCall, std::nullopt);
  EXPECT_EQ(scenario.conversations->toolCalls,
            (std::vector<ConversationToolCall>{
                {"corvane_talvo_desktop", "js", foundation::JsonObject{{"code", Json("emit(1)")}},
                 std::vector<std::string>{"First:"}, std::nullopt},
                {std::nullopt, "other", foundation::JsonArray{Json(2)}, std::nullopt, std::nullopt},
                // An answer's lines are one text, a line feed between two.
                {std::nullopt, "js", foundation::JsonObject{}, std::nullopt, std::nullopt, "It ran;\nit said so."}}));
}

TEST(Scenario, TheShippedBrowserProgramCallsTheBrowserToolServer) {
  const auto scenario = parsedScenario(stand_in::testing::shippedScenario("browser"));
  ASSERT_TRUE(scenario.conversations && scenario.conversations->toolCall);
  const ConversationToolCall& call = *scenario.conversations->toolCall;
  EXPECT_EQ(call.mcpServer, "corvane_talvo_browser");
  EXPECT_EQ(call.tool, "run_browser");
  EXPECT_EQ(call.toolNamespace, std::nullopt);
  ASSERT_TRUE(call.arguments.ifObject() && call.arguments.ifObject()->size() == 1 && call.arguments.findString("code"));
  // The program is an async function body (top-level await and return), as the tool server runs it.
  stand_in::testing::StandInChild node(
      {"/usr/bin/node", "-e",
       "new (async () => {}).constructor('browser', require('fs').readFileSync(0, 'utf8')); console.log('parsed')"},
      {});
  node.write(*call.arguments.findString("code"));
  node.closeInput();
  EXPECT_EQ(node.readLine(), "parsed") << node.readErrorToEnd().value_or("");
  EXPECT_EQ(node.exitStatus(), 0);
}

TEST(Scenario, ConversationRepliesAreReadWithTheirWordsInLowerCaseAndTheirLinesJoined) {
  const auto scenario = parsedScenario(R"json({"conversations":{"reply":["a"],"replies":[
    {"words":["Long","story"],"text":["# Title","","Body"],"pace":40},
    {"words":["edit"],"text":["Done."],"approval":{"reason":"Look around","declined":["Not","then."]},
     "edit":{"file":"notes.md","created":["# Notes"],"appended":["- one"],"outsideGit":["No git here."]}},
    {"words":["press"],"text":["Pressed:"],"toolCall":{"namespace":"corvane_talvo_desktop","tool":"js","arguments":{"code":"go()"}}}]}})json");
  ASSERT_TRUE(scenario.conversations);
  EXPECT_EQ(scenario.conversations->replies,
            (std::vector<ConversationReply>{
                {{"long", "story"}, "# Title\n\nBody", std::chrono::milliseconds(40), std::nullopt, std::nullopt, std::nullopt},
                {{"edit"}, "Done.", std::chrono::milliseconds(0), FolderListingApproval{"Look around", "Not\nthen."},
                 FolderEdit{"notes.md", {"# Notes"}, {"- one"}, "No git here."}, std::nullopt},
                {{"press"}, "Pressed:", std::chrono::milliseconds(0), std::nullopt, std::nullopt,
                 ConversationToolCall{"corvane_talvo_desktop", "js", foundation::JsonObject{{"code", Json("go()")}}, std::nullopt,
                                      std::nullopt}}}));
}

TEST(Scenario, DuplicateMembersInTheFileAreRefused) {
  EXPECT_FALSE(parseScenarioText(R"({"rules":[],"rules":[]})").has_value());
}

TEST(Scenario, OnlyRulesThatRespondHoldOrDropDisposeOfTheRequest) {
  const auto scenario = parsedScenario(R"({"rules":[
    {"on":"request","do":[{"op":"notify","method":"m"}]},
    {"on":"request","do":[{"op":"notify","method":"m"},{"op":"drop"}]}]})");
  EXPECT_FALSE(scenario.rules[0].disposesOfRequest());
  EXPECT_TRUE(scenario.rules[1].disposesOfRequest());
}

}  // namespace
}  // namespace stand_in
