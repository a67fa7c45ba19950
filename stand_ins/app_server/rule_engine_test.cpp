#include "stand_ins/app_server/rule_engine.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

// Records what the engine does; the program's real output is tested over pipes end to end.
class RecordingOutput final : public PeerOutput {
 public:
  void writeStandardOutput(std::string_view bytes) override { standardOutput += bytes; }
  void writeStandardError(std::string_view bytes) override { standardError += bytes; }
  void closeStandardOutput() override { ++closeCount; }
  void ignoreTerminationSignal() override { sigtermIgnored = true; }
  void stopReadingInput() override { readingStopped = true; }
  void note(std::string_view text) override { notes.emplace_back(text); }

  // The lines written so far, each without its line feed; takes them out.
  std::vector<std::string> takeLines() {
    std::vector<std::string> lines;
    std::istringstream in(standardOutput);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    standardOutput.clear();
    return lines;
  }

  std::string standardOutput;
  std::string standardError;
  int closeCount = 0;
  bool sigtermIgnored = false;
  bool readingStopped = false;
  std::vector<std::string> notes;
};

constexpr std::string_view handshakeAnswer =
    R"j({"id":1,"result":{"platformFamily":"unix","platformOs":"macos","userAgent":"vaded-app-server/0.156.0 (stand-in)","vadedHome":"/home/vaded"}})j";
constexpr std::string_view initializeLine = R"({"id":1,"method":"initialize","params":{"clientInfo":{}}})";
constexpr std::string_view initializedLine = R"({"method":"initialized"})";

class RuleEngineTest : public ::testing::Test {
 protected:
  void load(std::string_view scenarioText) {
    auto scenario = parseScenarioText(scenarioText);
    ASSERT_TRUE(scenario.has_value()) << scenario.error().description;
    engine_.emplace(std::move(*scenario), "/home/vaded", output_);
    ASSERT_EQ(engine_->start(), Continuation{});
  }

  // Completes the handshake and forgets its output.
  void handshake() {
    engine_->receiveLine(initializeLine);
    engine_->receiveLine(initializedLine);
    output_.takeLines();
  }

  Continuation send(std::string_view line) { return engine_->receiveLine(line); }
  std::vector<std::string> lines() { return output_.takeLines(); }

  RecordingOutput output_;
  std::optional<RuleEngine> engine_;
};

using Lines = std::vector<std::string>;

TEST_F(RuleEngineTest, AnswersTheHandshakeThenEchoesRequestsByID) {
  load("{}");
  send(initializeLine);
  EXPECT_EQ(lines(), Lines{std::string(handshakeAnswer)});
  send(initializedLine);
  EXPECT_EQ(lines(), Lines{});
  send(R"({"id":2,"method":"thread/start","params":{"b":[1,2],"a":null}})");
  send(R"({"id":"abc","method":"m"})");
  EXPECT_EQ(lines(), (Lines{R"({"id":2,"result":{"method":"thread/start","params":{"a":null,"b":[1,2]}}})",
                            R"({"id":"abc","result":{"method":"m"}})"}));
}

TEST_F(RuleEngineTest, RefusesRequestsOutsideTheHandshakeOrder) {
  load("{}");
  send(R"({"id":5,"method":"early"})");
  send(initializeLine);
  send(R"({"id":6,"method":"between"})");
  send(R"({"id":7,"method":"initialize"})");
  send(initializedLine);
  send(R"({"id":8,"method":"initialize"})");
  EXPECT_EQ(lines(), (Lines{R"({"error":{"code":-32002,"message":"Not initialized"},"id":5})",
                            std::string(handshakeAnswer),
                            R"({"error":{"code":-32002,"message":"Not initialized"},"id":6})",
                            R"({"error":{"code":-32002,"message":"Already initialized"},"id":7})",
                            R"({"error":{"code":-32002,"message":"Already initialized"},"id":8})"}));
}

TEST_F(RuleEngineTest, WithoutARequiredHandshakeEveryRequestIsAnsweredAtOnce) {
  load(R"({"requireHandshake":false})");
  send(R"({"id":2,"method":"m"})");
  send(initializeLine);
  EXPECT_EQ(lines(), (Lines{R"({"id":2,"result":{"method":"m"}})", std::string(handshakeAnswer)}));
}

TEST_F(RuleEngineTest, ARuleThatDoesNotAnswerRunsAfterTheDefaultAnswer) {
  load(R"({"rules":[
    {"on":"request","method":"initialize","do":[{"op":"notify","method":"after/initialize"}]},
    {"on":"notification","method":"initialized","do":[{"op":"notify","method":"after/initialized","params":{"n":1}}]}]})");
  send(initializeLine);
  send(initializedLine);
  EXPECT_EQ(lines(), (Lines{std::string(handshakeAnswer), R"({"method":"after/initialize"})",
                            R"({"method":"after/initialized","params":{"n":1}})"}));
}

TEST_F(RuleEngineTest, RespondAnswersWithTheGivenResultMergeOrError) {
  load(R"({"rules":[
    {"on":"request","method":"initialize","do":[{"op":"respond","merge":{"platformOs":"macOS","extra":true}}]},
    {"on":"request","method":"result","do":[{"op":"respond","result":[1]}]},
    {"on":"request","method":"error","do":[{"op":"respond","error":{"code":1.5,"message":7}}]},
    {"on":"request","method":"default","do":[{"op":"respond"}]},
    {"on":"request","method":"silent","do":[{"op":"drop"}]}]})");
  send(initializeLine);
  send(initializedLine);
  send(R"({"id":2,"method":"result"})");
  send(R"({"id":3,"method":"error"})");
  send(R"({"id":4,"method":"default"})");
  send(R"({"id":5,"method":"silent"})");
  EXPECT_EQ(lines(),
            (Lines{R"j({"id":1,"result":{"extra":true,"platformFamily":"unix","platformOs":"macOS","userAgent":"vaded-app-server/0.156.0 (stand-in)","vadedHome":"/home/vaded"}})j",
                   R"({"id":2,"result":[1]})", R"({"error":{"code":1.5,"message":7},"id":3})",
                   R"({"id":4,"result":{"method":"default"}})"}));
}

TEST_F(RuleEngineTest, HeldRequestsAreAnsweredLateInArrivalOrder) {
  load(R"({"rules":[
    {"on":"request","method":"slow","do":[{"op":"hold","label":"s"}]},
    {"on":"request","method":"other","do":[{"op":"hold","label":"o"}]},
    {"on":"request","method":"releaseSlow","do":[{"op":"release","label":"s","result":{"late":true}}]},
    {"on":"request","method":"releaseAll","do":[{"op":"release"}]}]})");
  handshake();
  send(R"({"id":2,"method":"slow"})");
  send(R"({"id":3,"method":"other"})");
  send(R"({"id":4,"method":"slow"})");
  EXPECT_EQ(lines(), Lines{});
  send(R"({"id":5,"method":"releaseSlow"})");
  EXPECT_EQ(lines(), (Lines{R"({"id":5,"result":{"method":"releaseSlow"}})", R"({"id":2,"result":{"late":true}})",
                            R"({"id":4,"result":{"late":true}})"}));
  send(R"({"id":6,"method":"releaseAll"})");
  send(R"({"id":7,"method":"releaseAll"})");
  EXPECT_EQ(lines(), (Lines{R"({"id":6,"result":{"method":"releaseAll"}})", R"({"id":3,"result":{"method":"other"}})",
                            R"({"id":7,"result":{"method":"releaseAll"}})"}));
  EXPECT_EQ(output_.notes, Lines{"release found no held request"});
}

TEST_F(RuleEngineTest, AHeldRequestKeepsTheDefaultAnswerOfItsArrival) {
  load(R"({"rules":[
    {"on":"request","method":"early","do":[{"op":"hold"}]},
    {"on":"request","method":"go","do":[{"op":"release"}]}]})");
  send(R"({"id":2,"method":"early"})");
  handshake();
  send(R"({"id":3,"method":"early"})");
  send(R"({"id":4,"method":"go"})");
  EXPECT_EQ(lines(), (Lines{R"({"id":4,"result":{"method":"go"}})",
                            R"({"error":{"code":-32002,"message":"Not initialized"},"id":2})",
                            R"({"id":3,"result":{"method":"early"}})"}));
}

TEST_F(RuleEngineTest, ServerRequestRepliesTriggerRulesByExactID) {
  load(R"({"rules":[
    {"on":"notification","method":"initialized","do":[
      {"op":"request","id":7,"method":"approve","params":{"item":1}},
      {"op":"request","id":"7","method":"approve"}]},
    {"on":"reply","id":"7","do":[{"op":"notify","method":"string/replied"}]},
    {"on":"reply","do":[{"op":"notify","method":"other/replied"}]}]})");
  send(initializeLine);
  send(initializedLine);
  EXPECT_EQ(lines(), (Lines{std::string(handshakeAnswer), R"({"id":7,"method":"approve","params":{"item":1}})",
                            R"({"id":"7","method":"approve"})"}));
  send(R"({"id":7,"result":{"decision":"accept"}})");
  send(R"({"error":{"code":1,"message":"no"},"id":"7"})");
  EXPECT_EQ(lines(), (Lines{R"({"method":"other/replied"})", R"({"method":"string/replied"})"}));
  EXPECT_TRUE(output_.notes.empty());
  send(R"({"id":7,"result":{}})");
  EXPECT_EQ(output_.notes, Lines{"reply to unknown server request id 7"});
}

TEST_F(RuleEngineTest, TheFirstMatchingRuleWithFiringsLeftRuns) {
  load(R"({"rules":[
    {"on":"request","method":"m","times":1,"do":[{"op":"respond","result":"first"}]},
    {"on":"request","method":"m","times":1,"do":[{"op":"respond","result":"second"}]},
    {"on":"request","do":[{"op":"respond","result":"any"}]}]})");
  handshake();
  for (int id = 2; id <= 5; ++id) send(R"({"id":)" + std::to_string(id) + R"(,"method":"m"})");
  send(R"({"id":6,"method":"n"})");
  EXPECT_EQ(lines(), (Lines{R"({"id":2,"result":"first"})", R"({"id":3,"result":"second"})",
                            R"({"id":4,"result":"any"})", R"({"id":5,"result":"any"})",
                            R"({"id":6,"result":"any"})"}));
}

TEST_F(RuleEngineTest, WritesRawAndGeneratedLinesInOrder) {
  load(R"({"rules":[{"on":"start","do":[
    {"op":"raw","line":""},
    {"op":"raw","line":"{\"method\":\"a\",\"method\":\"b\"}"},
    {"op":"raw","base64":"/w==","newline":false},
    {"op":"longLine","bytes":3},
    {"op":"flood","count":3,"bytes":60,"method":"f"},
    {"op":"notify","method":"done"}]}]})");
  const std::string expected = std::string("\n{\"method\":\"a\",\"method\":\"b\"}\n\xffxxx\n") +
                               R"({"method":"f","params":{"pad":"xxxxxxxxxxxxx","sequence":0}})" "\n" +
                               R"({"method":"f","params":{"pad":"xxxxxxxxxxxxx","sequence":1}})" "\n" +
                               R"({"method":"f","params":{"pad":"xxxxxxxxxxxxx","sequence":2}})" "\n" +
                               R"({"method":"done"})" "\n";
  EXPECT_EQ(output_.standardOutput, expected);
}

TEST_F(RuleEngineTest, ProcessEffectsGoToTheOutput) {
  load(R"({"rules":[{"on":"start","do":[{"op":"stderr","text":"err"},{"op":"ignoreSigterm"},{"op":"closeOutput"},
                                        {"op":"stopReading"}]}]})");
  EXPECT_EQ(output_.standardError, "err");
  EXPECT_TRUE(output_.sigtermIgnored);
  EXPECT_TRUE(output_.readingStopped);
  EXPECT_EQ(output_.closeCount, 1);
}

TEST_F(RuleEngineTest, ExitAndHangEndTheRuleAtOnce) {
  load(R"({"rules":[
    {"on":"request","method":"quit","do":[{"op":"exit","status":7},{"op":"notify","method":"never"}]},
    {"on":"request","method":"freeze","do":[{"op":"hang"},{"op":"notify","method":"never"}]}]})");
  handshake();
  EXPECT_EQ(send(R"({"id":2,"method":"quit"})"), (Continuation{Continuation::Kind::exit, 7}));
  EXPECT_EQ(send(R"({"id":3,"method":"freeze"})"), (Continuation{Continuation::Kind::hang, 0}));
  EXPECT_EQ(lines(), (Lines{R"({"id":2,"result":{"method":"quit"}})", R"({"id":3,"result":{"method":"freeze"}})"}));
}

TEST_F(RuleEngineTest, ClosedInputExitsZeroUnlessARuleSaysOtherwise) {
  const struct {
    std::string scenario;
    Continuation expected;
  } cases[] = {
      {"{}", {Continuation::Kind::exit, 0}},
      {R"({"rules":[{"on":"inputClosed","do":[{"op":"notify","method":"bye"}]}]})", {Continuation::Kind::exit, 0}},
      {R"({"rules":[{"on":"inputClosed","do":[{"op":"exit","status":3}]}]})", {Continuation::Kind::exit, 3}},
      {R"({"rules":[{"on":"inputClosed","do":[{"op":"hang"}]}]})", {Continuation::Kind::hang, 0}},
  };
  for (const auto& [scenario, expected] : cases) {
    load(scenario);
    EXPECT_EQ(engine_->inputClosed(), expected) << scenario;
  }
}

TEST_F(RuleEngineTest, MalformedLinesAreNotedAndIgnored) {
  load("{}");
  send("");
  send(R"({"id":1,"jsonrpc":"2.0","method":"initialize"})");
  send(initializeLine);
  EXPECT_EQ(lines(), Lines{std::string(handshakeAnswer)});
  EXPECT_EQ(output_.notes,
            (Lines{"ignored line 1: empty line", "ignored line 2: carries a \"jsonrpc\" member"}));
}

TEST_F(RuleEngineTest, InitializedBeforeInitializeIsNoted) {
  load("{}");
  send(initializedLine);
  send(R"({"id":2,"method":"m"})");
  EXPECT_EQ(output_.notes, Lines{"\"initialized\" arrived while no initialize exchange was open"});
  EXPECT_EQ(lines(), Lines{R"({"error":{"code":-32002,"message":"Not initialized"},"id":2})"});
}

}  // namespace
}  // namespace stand_in

namespace stand_in {
namespace {

TEST_F(RuleEngineTest, AStreamedReplyAnswersTheTurnThenStreamsItsMessageAndCompletesIt) {
  load(R"({"rules": [{"on": "request", "method": "turn/start", "do": [{"op": "streamReply", "deltas": ["Hi", " there."]}]}]})");
  handshake();
  for (int turn : {1, 2}) {
    send(R"({"id":7,"method":"turn/start","params":{"input":[],"threadId":"thr_9"}})");
    const std::string id = "\"stand-in-turn-" + std::to_string(turn) + "\"";
    EXPECT_EQ(lines(), (Lines{R"({"id":7,"result":{"turn":{"id":)" + id + R"(,"status":"inProgress"}}})",
                              R"({"method":"turn/started","params":{"threadId":"thr_9","turn":{"id":)" + id +
                                  R"(,"status":"inProgress"}}})",
                              R"({"method":"item/agentMessage/delta","params":{"delta":"Hi","threadId":"thr_9","turnId":)" +
                                  id + "}}",
                              R"({"method":"item/agentMessage/delta","params":{"delta":" there.","threadId":"thr_9","turnId":)" +
                                  id + "}}",
                              R"({"method":"turn/completed","params":{"threadId":"thr_9","turn":{"id":)" + id +
                                  R"(,"status":"completed"}}})"}));
  }
}

TEST_F(RuleEngineTest, ConversationsAnswerOnlyWhatNoRuleAnswers) {
  load(R"({"conversations": {"reply": ["Hi"]}, "rules": [
    {"on": "request", "method": "thread/list", "times": 1, "do": [{"op": "respond", "result": {"data": [], "nextCursor": null}}]},
    {"on": "request", "method": "thread/start", "do": [{"op": "notify", "method": "after/start"}]}]})");
  send(R"({"id":2,"method":"thread/resume","params":{"threadId":"thread-1"}})");
  EXPECT_EQ(lines(), (Lines{R"({"error":{"code":-32002,"message":"Not initialized"},"id":2})"}));
  handshake();
  send(R"({"id":3,"method":"thread/list","params":{}})");
  EXPECT_EQ(lines(), (Lines{R"({"id":3,"result":{"data":[],"nextCursor":null}})"}));
  send(R"({"id":4,"method":"thread/start","params":{"cwd":"/w"}})");
  const Lines started = lines();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_TRUE(started[0].starts_with(R"({"id":4,"result":{"cwd":"/w","thread":{)")) << started[0];
  EXPECT_TRUE(started[1].starts_with(R"({"method":"thread/started",)")) << started[1];
  EXPECT_EQ(started[2], R"({"method":"after/start"})");
  send(R"({"id":5,"method":"thread/list","params":{}})");
  const Lines listed = lines();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_NE(listed[0].find(R"("id":"thread-1")"), std::string::npos) << listed[0];
  send(R"({"id":6,"method":"model/list","params":{}})");
  EXPECT_EQ(lines(), (Lines{R"({"id":6,"result":{"method":"model/list","params":{}}})"}));
}

TEST_F(RuleEngineTest, AStreamedReplyNeedsItsDeltas) {
  for (const char* scenario : {R"({"rules": [{"on": "request", "do": [{"op": "streamReply"}]}]})",
                               R"({"rules": [{"on": "request", "do": [{"op": "streamReply", "deltas": []}]}]})",
                               R"({"rules": [{"on": "request", "do": [{"op": "streamReply", "deltas": [1]}]}]})",
                               R"({"rules": [{"on": "start", "do": [{"op": "streamReply", "deltas": ["a"]}]}]})"}) {
    EXPECT_FALSE(parseScenarioText(scenario).has_value()) << scenario;
  }
}

}  // namespace
}  // namespace stand_in
