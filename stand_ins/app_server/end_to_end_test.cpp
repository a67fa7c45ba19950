// The built program over real pipes, started the two ways it is started for real: with --scenario by a
// test, and with only fixed arguments and a runtime home in its environment by the application.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stand_ins/app_server/stand_in_process_fixture.hpp"

namespace stand_in {
namespace {

using namespace testing;

TEST_F(StandInProcessTest, ALaunchedRuntimeAnswersTheHandshakeEchoesRequestsAndRecordsItsLaunch) {
  auto child = launch();
  child->write(initializeRequest);
  const Json answer = parsed(child->readLine());
  EXPECT_EQ(*answer.find("id"), Json(1));
  const Json* result = answer.find("result");
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->find("userAgent")->ifString()->empty());
  EXPECT_EQ(*result->find("platformFamily"), Json("unix"));
  EXPECT_EQ(*result->find("platformOs"), Json("macos"));
  EXPECT_EQ(*result->find("vadedHome"), Json(home().string()));

  child->write(initializedNotification);
  child->write("{\"id\":2,\"method\":\"thread/list\",\"params\":{\"limit\":5}}\n{\"id\":\"abc\",\"method\":\"m\"}\n");
  EXPECT_EQ(child->readLine(), R"({"id":2,"result":{"method":"thread/list","params":{"limit":5}}})");
  EXPECT_EQ(child->readLine(), R"({"id":"abc","result":{"method":"m"}})");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);

  const auto record = foundation::readJson(readTestFile(standInDirectory / "launch.json"));
  ASSERT_TRUE(record.has_value());
  foundation::JsonArray argv(launchArguments.begin(), launchArguments.end());
  EXPECT_EQ(*record->find("argv"), Json(argv));
  foundation::JsonObject environment;
  for (const auto& entry : launchEnvironment()) {
    environment.emplace(entry.substr(0, entry.find('=')), entry.substr(entry.find('=') + 1));
  }
  EXPECT_EQ(*record->find("environment"), Json(environment));
  EXPECT_EQ(*record->find("pid"), Json(static_cast<long>(child->pid())));
}

TEST_F(StandInProcessTest, TheShippedScenarioHoldsAConversationAcrossItsRequests) {
  auto child =
      launch(shippedScenario("conversations"));
  handshake(*child);
  child->write(R"({"id":2,"method":"thread/start","params":{"cwd":"/work/notes"}})" "\n");
  EXPECT_EQ(*parsed(child->readLine()).find("result")->find("thread")->findString("id"), "thread-1");
  EXPECT_EQ(*parsed(child->readLine()).findString("method"), "thread/started");
  child->write(R"({"id":3,"method":"turn/start","params":{"threadId":"thread-1","input":[{"type":"text","text":"Hi"}]}})" "\n");
  // The answer, then the turn's notifications up to its completion, after which the thread is idle again.
  std::string streamed;
  std::vector<std::string> statuses;
  for (int read = 0; read < 40; ++read) {
    const Json message = parsed(child->readLine());
    const std::string* method = message.findString("method");
    if (method && *method == "item/agentMessage/delta") streamed += *message.find("params")->findString("delta");
    if (method && *method == "thread/status/changed") statuses.push_back(*message.find("params")->find("status")->findString("type"));
    if (message.isNull() || (method && *method == "thread/status/changed" && statuses.back() == "idle")) break;
  }
  EXPECT_EQ(streamed, shippedDefaultReply());
  EXPECT_EQ(statuses, (std::vector<std::string>{"active", "idle"}));
  child->write(R"({"id":4,"method":"thread/list","params":{"cwd":["/work/notes"],"limit":10}})" "\n");
  const Json listed = parsed(child->readLine());
  EXPECT_EQ(foundation::writeJson(*listed.find("result")->find("nextCursor")), "null");
  ASSERT_EQ(listed.find("result")->find("data")->ifArray()->size(), 1u);
  EXPECT_EQ(*listed.find("result")->find("data")->ifArray()->front().findString("preview"), "Hi");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
}

// The identifiers a "thread/list" answer holds, in order.
std::vector<std::string> listedThreads(const Json& answer) {
  std::vector<std::string> ids;
  const Json* data = answer.find("result") ? answer.find("result")->find("data") : nullptr;
  if (data && data->ifArray()) {
    for (const Json& entry : *data->ifArray()) ids.push_back(*entry.findString("id"));
  }
  return ids;
}

TEST_F(StandInProcessTest, TheShippedScenarioKeepsThreadsTurnsAndArchivedFlagsAcrossRestarts) {
  const std::string scenario = shippedScenario("conversations");
  int id = 10;
  // A notification follows the answer of its request, so it is read with the next answer.
  std::vector<std::string> notified;
  const auto ask = [&](StandInChild& child, std::string_view method, const std::string& params) {
    child.write(R"({"id":)" + std::to_string(++id) + R"(,"method":")" + std::string(method) + R"(","params":)" + params + "}\n");
    return answerTo(child, id, &notified);
  };
  const auto restarted = [&](std::unique_ptr<StandInChild>& child) {
    child->closeInput();
    EXPECT_EQ(child->exitStatus(), 0);
    child = launch(scenario);
    handshake(*child);
  };

  auto child = launch(scenario);
  handshake(*child);
  for (const char* text : {"Tidy the notes", "Plan the trip"}) {
    const Json started = ask(*child, "thread/start", R"({"cwd":"/work/notes"})");
    const std::string thread = *started.find("result")->find("thread")->findString("id");
    ask(*child, "turn/start", R"({"threadId":")" + thread + R"(","input":[{"type":"text","text":")" + text + R"("}]})");
  }
  EXPECT_NE(ask(*child, "thread/archive", R"({"threadId":"thread-1"})").find("result"), nullptr);
  EXPECT_EQ(listedThreads(ask(*child, "thread/list", "{}")), (std::vector<std::string>{"thread-2"}));

  restarted(child);
  const auto file = standInDirectory / "conversations.json";
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(listedThreads(ask(*child, "thread/list", "{}")), (std::vector<std::string>{"thread-2"}));
  EXPECT_EQ(listedThreads(ask(*child, "thread/list", R"({"archived":true})")), (std::vector<std::string>{"thread-1"}));
  const Json resumed = ask(*child, "thread/resume", R"({"threadId":"thread-1"})");
  const Json& turns = *resumed.find("result")->find("thread")->find("turns");
  ASSERT_EQ(turns.ifArray()->size(), 1u);
  EXPECT_EQ(*turns.ifArray()->front().find("items")->ifArray()->back().findString("text"), shippedDefaultReply());
  EXPECT_NE(ask(*child, "thread/unarchive", R"({"threadId":"thread-1"})").find("result"), nullptr);
  EXPECT_NE(ask(*child, "thread/delete", R"({"threadId":"thread-2"})").find("result"), nullptr);
  EXPECT_EQ(listedThreads(ask(*child, "thread/list", "{}")), (std::vector<std::string>{"thread-1"}));
  std::erase_if(notified, [](const std::string& method) { return !method.ends_with("archived") && method != "thread/deleted"; });
  EXPECT_EQ(notified, (std::vector<std::string>{"thread/archived", "thread/unarchived", "thread/deleted"}));

  restarted(child);
  EXPECT_EQ(listedThreads(ask(*child, "thread/list", "{}")), (std::vector<std::string>{"thread-1"}));
  EXPECT_TRUE(listedThreads(ask(*child, "thread/list", R"({"archived":true})")).empty());
  EXPECT_NE(ask(*child, "thread/read", R"({"threadId":"thread-2"})").find("error"), nullptr);
  // A deleted thread's identifier is not given again.
  EXPECT_EQ(*ask(*child, "thread/start", R"({"cwd":"/work/notes"})").find("result")->find("thread")->findString("id"), "thread-3");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
}

TEST_F(StandInProcessTest, TheShippedScenarioKeepsASkillSwitchAcrossRestarts) {
  const std::string scenario = shippedScenario("conversations");
  int id = 10;
  const auto ask = [&](StandInChild& child, std::string_view method, const std::string& params) {
    child.write(R"({"id":)" + std::to_string(++id) + R"(,"method":")" + std::string(method) + R"(","params":)" + params + "}\n");
    return answerTo(child, id);
  };
  // The "enabled" of each listed skill by its name.
  const auto listedSkills = [&](StandInChild& child) {
    std::map<std::string, bool> states;
    const Json listed = ask(child, "skills/list", R"({"cwds":["/work/notes"],"forceReload":true})");
    for (const Json& skill : *listed.find("result")->find("data")->ifArray()->front().find("skills")->ifArray()) {
      states[*skill.findString("name")] = *skill.find("enabled")->ifBool();
    }
    return states;
  };

  auto child = launch(scenario);
  handshake(*child);
  const Json written =
      ask(*child, "skills/config/write", R"({"path":"/usr/local/share/skills/summarize/SKILL.md","name":null,"enabled":false})");
  EXPECT_EQ(*written.find("result"), foundation::readJson(R"({"effectiveEnabled":false})").value());
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);

  child = launch(scenario);
  handshake(*child);
  EXPECT_EQ(listedSkills(*child), (std::map<std::string, bool>{{"release-notes", false}, {"summarize", false}}));
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
}

// Whichever scenario `./dev run` stages, a person may open the settings window: the runtime answers what
// its pages read in the shape the runtime's own answers have, never with the echo of an unscripted request.
TEST_F(StandInProcessTest, EveryShippedScenarioAnswersWhatTheSettingsPagesRead) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> reads = {
      {R"("skills/list","params":{"cwds":["/work/notes"],"forceReload":false})", {"data"}},
      {R"("mcpServerStatus/list","params":{"limit":100})", {"data"}},
      {R"("config/read","params":{"includeLayers":true})", {"config", "layers"}},
      {R"("plugin/list","params":{"cwds":["/work/notes"]})", {"marketplaces"}},
      {R"("hooks/list","params":{"cwds":["/work/notes"]})", {"data"}}};
  for (const auto& file : std::filesystem::directory_iterator(foundation::testing::buildPath("STAND_IN_SCENARIOS_DIRECTORY"))) {
    const std::string name = file.path().stem().string();
    SCOPED_TRACE(name);
    auto child = launch(shippedScenario(name));
    handshake(*child);
    int id = 10;
    for (const auto& [request, members] : reads) {
      SCOPED_TRACE(request);
      child->write(R"({"id":)" + std::to_string(++id) + R"(,"method":)" + request + "}\n");
      const Json answer = answerTo(*child, id);
      const Json* result = answer.find("result");
      ASSERT_NE(result, nullptr) << foundation::writeJson(answer).value_or("");
      EXPECT_EQ(result->find("method"), nullptr) << "an echo: " << foundation::writeJson(*result).value_or("");
      for (const auto& member : members) EXPECT_NE(result->find(member), nullptr) << member;
    }
    child->closeInput();
    EXPECT_EQ(child->exitStatus(), 0);
  }
}

TEST_F(StandInProcessTest, ADamagedConversationFileIsReportedAndKeptAsItIs) {
  const std::string damaged = R"({"format":1,"threads":[{"id":"thread-1")";
  writeTestFile(standInDirectory / "conversations.json", damaged);
  auto child = launch(shippedScenario("conversations"));
  handshake(*child);
  // The runtime still answers; what it makes this run is not written over the file.
  child->write(R"({"id":2,"method":"thread/start","params":{"cwd":"/work/notes"}})" "\n");
  EXPECT_EQ(*answerTo(*child, 2).find("result")->find("thread")->findString("id"), "thread-1");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
  const auto reported = child->readErrorToEnd().value_or("");
  EXPECT_NE(reported.find("are damaged"), std::string::npos) << reported;
  EXPECT_NE(readTestFile(standInDirectory / "stand-in.log").find("are damaged"), std::string::npos);
  EXPECT_EQ(readTestFile(standInDirectory / "conversations.json"), damaged);
}

TEST_F(StandInProcessTest, ItsKernelShortNameIsTheOneTheRuntimeHomeChecksLookFor) {
  auto child = launch();
  child->write(initializeRequest);
  ASSERT_TRUE(child->readLine().has_value());
  EXPECT_EQ(readTestFile("/proc/" + std::to_string(child->pid()) + "/comm"), "vaded-app-serve\n");
}

TEST_F(StandInProcessTest, TheReceivedLogHoldsEveryByteAsWritten) {
  auto child = startWithScenario(R"({"requireHandshake":false})");
  const std::string bytes = std::string(initializeRequest) + std::string(initializedNotification) + "\n" +
                            "{\"id\":2,\"method\":\"a\",\"method\":\"b\"}\n" + "\xff\xfe not UTF-8\n" +
                            "{\"id\":3,\"method\":\"crlf\"}\r\n" + "{\"method\":\"big\",\"params\":\"" +
                            std::string(1 << 20, 'p') + "\"}\n" + "unterminated";
  child->write(bytes);
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
  EXPECT_EQ(readTestFile(scenarioFile().parent_path() / "received.jsonl"), bytes);

  const std::string log = readTestFile(scenarioFile().parent_path() / "stand-in.log");
  EXPECT_NE(log.find("ignored line 3: empty line"), std::string::npos) << log;
  EXPECT_NE(log.find("ignored line 4: not JSON"), std::string::npos) << log;
  EXPECT_NE(log.find("ignored an incomplete last line of 12 bytes"), std::string::npos) << log;
}

TEST_F(StandInProcessTest, MalformedLinesOnCueArriveByteExact) {
  auto child = startWithScenario(R"({"requireHandshake":false,"rules":[{"on":"request","method":"bad","do":[
    {"op":"drop"},
    {"op":"raw","line":""},
    {"op":"raw","line":"{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}"},
    {"op":"raw","line":"{ \"method\" : \"a\", \"method\" : \"b\" }"},
    {"op":"raw","line":"{\"id\":999,\"result\":{}}"},
    {"op":"raw","base64":"/3s=","newline":false},
    {"op":"longLine","bytes":1048576,"method":"big"},
    {"op":"raw","line":"partial","newline":false}]}]})");
  child->write("{\"id\":2,\"method\":\"bad\"}\n");
  const std::string bigHead = R"({"method":"big","params":")";
  const std::string expected = std::string("\n") + "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n" +
                               "{ \"method\" : \"a\", \"method\" : \"b\" }\n" + "{\"id\":999,\"result\":{}}\n" +
                               "\xff{" + bigHead + std::string(1048576 - bigHead.size() - 2, 'x') + "\"}\n" +
                               "partial";
  EXPECT_EQ(child->readBytes(expected.size()), expected);
  child->closeInput();
  EXPECT_EQ(child->readOutputToEnd(), "");
  EXPECT_EQ(child->exitStatus(), 0);
}

TEST_F(StandInProcessTest, AFloodArrivesCompleteAndInOrderAheadOfLaterAnswers) {
  auto child = launch(R"({"rules":[{"on":"notification","method":"initialized","do":[
    {"op":"flood","count":10000,"bytes":300}]}]})");
  handshake(*child);
  // Written while the stand-in is still held back by the full pipe: its input is read all the same.
  child->write("{\"id\":2,\"method\":\"after\"}\n");
  for (int sequence = 0; sequence < 10000; ++sequence) {
    const auto line = child->readLine();
    ASSERT_TRUE(line.has_value()) << sequence;
    ASSERT_EQ(line->size(), 300u) << sequence;
    const Json notification = parsed(line);
    ASSERT_EQ(*notification.find("params")->find("sequence"), Json(sequence));
  }
  EXPECT_EQ(child->readLine(), R"({"id":2,"result":{"method":"after"}})");
}

TEST_F(StandInProcessTest, ServerRequestRepliesAreAwaitedAndAnsweredOnCue) {
  auto child = launch(R"({"rules":[
    {"on":"notification","method":"initialized","do":[{"op":"request","id":"s-1","method":"item/approve"}]},
    {"on":"reply","id":"s-1","do":[{"op":"notify","method":"approved"}]}]})");
  handshake(*child);
  EXPECT_EQ(child->readLine(), R"({"id":"s-1","method":"item/approve"})");
  child->write("{\"id\":\"s-1\",\"result\":{\"decision\":\"accept\"}}\n");
  EXPECT_EQ(child->readLine(), R"({"method":"approved"})");
}

TEST_F(StandInProcessTest, ExitsWithTheStatusItIsGiven) {
  const struct {
    std::string scenario;
    std::string input;
    int status;
  } cases[] = {
      {R"({"requireHandshake":false,"rules":[{"on":"request","method":"quit","do":[{"op":"exit","status":9}]}]})",
       "{\"id\":2,\"method\":\"quit\"}\n", 9},
      {R"({"rules":[{"on":"inputClosed","do":[{"op":"exit","status":3}]}]})", "", 3},
      {"{}", "", 0},
  };
  for (const auto& [scenario, input, status] : cases) {
    auto child = startWithScenario(scenario);
    child->write(input);
    if (status != 9) child->closeInput();
    EXPECT_EQ(child->exitStatus(), status) << scenario;
  }
}

TEST_F(StandInProcessTest, ClosingItsOutputLeavesItRunning) {
  auto child = startWithScenario(
      R"({"requireHandshake":false,"rules":[{"on":"request","method":"close","do":[{"op":"closeOutput"}]}]})");
  child->write("{\"id\":2,\"method\":\"close\"}\n");
  EXPECT_EQ(child->readOutputToEnd(), R"({"id":2,"result":{"method":"close"}})" "\n");
  EXPECT_FALSE(child->hasExited());
  child->write("{\"id\":3,\"method\":\"still/reading\"}\n");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
  EXPECT_NE(readTestFile(scenarioFile().parent_path() / "received.jsonl").find("still/reading"), std::string::npos);
}

TEST_F(StandInProcessTest, AReaderThatGoesAwayCostsWritesNotTheProcess) {
  auto child = startWithScenario(R"({"requireHandshake":false})");
  child->write("{\"id\":1,\"method\":\"sync\"}\n");
  ASSERT_TRUE(child->readLine().has_value());
  EXPECT_TRUE(child->ignoresSignal(SIGPIPE));
  child->closeOutput();
  child->write("{\"id\":2,\"method\":\"into/the/void\"}\n{\"id\":3,\"method\":\"again\"}\n");
  child->closeInput();
  EXPECT_EQ(child->exitStatus(), 0);
  const std::string log = readTestFile(scenarioFile().parent_path() / "stand-in.log");
  EXPECT_NE(log.find("writing standard output failed: Broken pipe"), std::string::npos) << log;
}

TEST_F(StandInProcessTest, IgnoringSigtermOnCueSurvivesIt) {
  auto child = startWithScenario(R"({"requireHandshake":false,"rules":[{"on":"start","do":[{"op":"ignoreSigterm"}]}]})");
  child->write("{\"id\":1,\"method\":\"sync\"}\n");
  ASSERT_TRUE(child->readLine().has_value());
  EXPECT_TRUE(child->ignoresSignal(SIGTERM));
  child->sendSignal(SIGTERM);
  // Answering after the signal was sent shows it survived it.
  child->write("{\"id\":2,\"method\":\"alive\"}\n");
  EXPECT_EQ(child->readLine(), R"({"id":2,"result":{"method":"alive"}})");
}

TEST_F(StandInProcessTest, TheVersionProbeGetsTheExpectedAnswer) {
  StandInChild child({foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), "--version"}, {});
  child.closeInput();
  EXPECT_EQ(child.readOutputToEnd(), "vaded-app-server 0.156.0\n");
  EXPECT_EQ(child.exitStatus(), 0);
}

TEST_F(StandInProcessTest, TheVersionAnswerFollowsTheScenarioInTheRuntimeHome) {
  writeTestFile(standInDirectory / "scenario.json", R"({"version":{"output":"vaded-app-server 0.156.1\n","status":1}})");
  // The probe inherits the application's environment: the home named there holds the scenario.
  StandInChild child({foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), "--version"}, launchEnvironment());
  EXPECT_EQ(child.readOutputToEnd(), "vaded-app-server 0.156.1\n");
  EXPECT_EQ(child.exitStatus(), 1);
  const auto record = foundation::readJson(readTestFile(standInDirectory / "version-launch.json"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(
      *record->find("argv"),
      Json(foundation::JsonArray{Json(foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH")), Json("--version")}));
}

TEST_F(StandInProcessTest, AHangingVersionProbeIgnoresSigtermUntilKilled) {
  writeTestFile(scenarioFile(), R"({"version":{"hang":true}})");
  StandInChild probe(
      {foundation::testing::buildPath("STAND_IN_APP_SERVER_PATH"), "--scenario", scenarioFile().string(), "--version"},
      {});
  EXPECT_EQ(probe.readLine(), "vaded-app-server 0.156.0");
  EXPECT_TRUE(probe.ignoresSignal(SIGTERM));
  EXPECT_FALSE(probe.hasExited());
  probe.sendSignal(SIGKILL);
  EXPECT_EQ(probe.waitForExit(), ChildTermination(ChildTermination::Kind::signalled, SIGKILL));
}

TEST_F(StandInProcessTest, AnInvalidScenarioStopsItWithAReason) {
  auto child = startWithScenario(R"({"rules":[{"on":"start","do":[{"op":"notfy"}]}]})");
  const auto error = child->readErrorToEnd();
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("rules.0.do.0.op: unknown op \"notfy\""), std::string::npos) << *error;
  EXPECT_EQ(child->exitStatus(), 2);
}

}  // namespace
}  // namespace stand_in
