// The launch's MCP servers and Stop hooks over real pipes: the stand-in starts our small tool server as
// its overrides say, calls its tool in a turn, puts the server's form to the application and returns the
// answer, cancels the call on an interrupt, runs the trusted Stop hooks when a turn ends, and ends the
// server when it exits.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/eventually.hpp"
#include "stand_ins/app_server/stand_in_process_fixture.hpp"

namespace stand_in {
namespace {

using foundation::testing::kWaitLimit;
using namespace testing;
using namespace std::chrono_literals;
using foundation::JsonObject;

std::string json(const Json& value) { return foundation::writeJson(value).value(); }
std::string quoted(const std::string& text) { return json(Json(text)); }

// The lines of a file the tool server appends to, as JSON; none while it does not exist.
std::vector<Json> jsonLines(const std::filesystem::path& file) {
  std::vector<Json> lines;
  if (!std::filesystem::exists(file)) return lines;
  const std::string text = readTestFile(file);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(foundation::readJson(text.substr(start, end - start)).value_or(Json()));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The first received line whose method is `method`, waited for.
Json receivedByServer(const std::filesystem::path& record, std::string_view method) {
  for (auto deadline = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < deadline;) {
    for (const Json& line : jsonLines(record / "received.jsonl")) {
      if (const std::string* named = line.findString("method"); named && *named == method) return line;
    }
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "the tool server received no " << method;
  return Json();
}

bool processExists(std::int64_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Present and not a zombie: a killed process shows as one until whoever adopted it reaps it.
bool isRunning(std::int64_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  return std::getline(stat, line) && line.find(") Z") == std::string::npos;
}

// Whether `present` stops holding: these processes are not our children, so their end is read from the
// process table.
bool goneSoon(const std::function<bool()>& present) {
  return foundation::testing::eventually([&] { return !present(); }, kWaitLimit, 20ms);
}

class McpServersTest : public ConversationProcessTest {
 protected:
  const std::filesystem::path record = home() / "record";
  const std::filesystem::path serverFolder = home() / "Owned";

  void SetUp() override {
    std::filesystem::create_directories(record);
    std::filesystem::create_directories(serverFolder);
  }

  // The overrides that configure the tool server "probe" as the launch configures the browser's.
  std::vector<std::string> serverOverrides(const std::string& command) const {
    return {"-c", "mcp_servers.probe.command=" + quoted(command),
            "-c", "mcp_servers.probe.args=" + json(foundation::JsonArray{Json("--record"), Json(record.string())}),
            "-c", "mcp_servers.probe.cwd=" + quoted(serverFolder.string()),
            "-c", R"(mcp_servers.probe.env_vars=["HOME","PASSED","ABSENT"])",
            "-c", R"(mcp_servers.probe.env.FIXED="fixed value")",
            "-c", R"(mcp_servers.probe.enabled_tools=["run_browser"])",
            "-c", "mcp_servers.probe.startup_timeout_sec=30",
            "-c", R"(mcp_servers.probe.tools.run_browser.approval_mode="auto")"};
  }

  // Starts it as the application does, with the scenario and these overrides after its fixed arguments.
  void start(const std::string& scenario, const std::vector<std::string>& overrides) {
    writeTestFile(standInDirectory / "scenario.json", scenario);
    std::vector<std::string> arguments = launchArguments;
    arguments.insert(arguments.end(), overrides.begin(), overrides.end());
    std::vector<std::string> environment = launchEnvironment();
    environment.insert(environment.end(), {"PASSED=yes", "NOT_PASSED=no"});
    child_ = std::make_unique<StandInChild>(arguments, environment);
    handshake(*child_);
  }

  // With `answer`, each call answers in those words once the tool succeeded.
  static std::string scenarioCalling(const std::vector<std::string>& programs, std::optional<std::string> answer = std::nullopt) {
    foundation::JsonArray calls;
    for (const std::string& code : programs) {
      JsonObject call{{"arguments", JsonObject{{"code", Json(code)}}}, {"mcpServer", Json("probe")}, {"tool", Json("run_browser")}};
      if (answer) call.insert_or_assign("answer", foundation::JsonArray{Json(*answer)});
      calls.push_back(std::move(call));
    }
    return json(JsonObject{{"conversations", JsonObject{{"reply", foundation::JsonArray{Json("Done.")}},
                                                        {"toolCalls", Json(std::move(calls))}}}});
  }

  // The next "item/started" or "item/completed" of an MCP tool call.
  Json readMcpItem(std::string_view event) {
    return *readUntil([&](const Json& message) {
              const Json* params = message.find("params");
              const Json* item = params ? params->find("item") : nullptr;
              return isNotification(message, event) && item && item->findString("type") &&
                     *item->findString("type") == "mcpToolCall";
            })
                .find("params")
                ->find("item");
  }

  Json readServerRequest(std::string_view method) {
    return readUntil([&](const Json& message) {
      const std::string* named = message.findString("method");
      return named && *named == method && message.find("id");
    });
  }

  // The start-up statuses of "probe" told since `seen_` was last cleared.
  std::vector<std::string> toldStartupStatuses() const {
    std::vector<std::string> statuses;
    for (const Json& message : seen_) {
      if (!isNotification(message, "mcpServer/startupStatus/updated")) continue;
      EXPECT_EQ(*message.find("params")->findString("name"), "probe");
      statuses.push_back(*message.find("params")->findString("status"));
    }
    return statuses;
  }
  // The same, read on up to `last`.
  std::vector<std::string> startupStatusesUntil(std::string_view last) {
    while (toldStartupStatuses().empty() || toldStartupStatuses().back() != last) {
      if (readNotification("mcpServer/startupStatus/updated").isNull()) break;
    }
    return toldStartupStatuses();
  }

  // The message of the runtime's failure of the next MCP tool call, which must fail.
  std::string nextCallFailure() {
    const Json item = readMcpItem("item/completed");
    EXPECT_EQ(*item.findString("status"), "failed") << json(item);
    const Json* error = item.find("error");
    const std::string* message = error ? error->findString("message") : nullptr;
    return message ? *message : json(item);
  }

  std::string endAndReadEnded() {
    child_->closeInput();
    EXPECT_EQ(child_->exitStatus(), 0);
    return readTestFile(standInDirectory / "stand-in.log");
  }
};

TEST_F(McpServersTest, ATurnCallsTheConfiguredServersToolAndItsFormGoesToTheApplicationAndBack) {
  start(scenarioCalling({"ask", "fail"}),
        serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  const std::string thread = startThread(home());
  const std::string turn = startTurn(thread, "Use the browser");

  const Json started = readMcpItem("item/started");
  EXPECT_EQ(
      json(started),
      R"({"arguments":{"code":"ask"},"error":null,"id":")" + turn +
          R"(-mcp","result":null,"server":"probe","status":"inProgress","tool":"run_browser","type":"mcpToolCall"})");
  // The server's form reaches the application with the scope it reads, and the answer goes back unchanged.
  const Json form = readServerRequest("mcpServer/elicitation/request");
  EXPECT_EQ(
      json(*form.find("params")),
      R"({"_meta":{"kind":"probe"},"message":"Allow the probe?","mode":"form","requestedSchema":{"properties":{"allowed":{"type":"boolean"}},"required":["allowed"],"type":"object"},"serverName":"probe","threadId":")" +
          thread + R"(","turnId":")" + turn + R"("})");
  child_->write(R"({"id":)" + json(*form.find("id")) +
                R"(,"result":{"_meta":null,"action":"accept","content":{"allowed":true}}})" + "\n");
  const Json completed = readMcpItem("item/completed");
  EXPECT_EQ(*completed.findString("status"), "completed");
  const std::string answerText = R"(answer: {"_meta":null,"action":"accept","content":{"allowed":true}})";
  EXPECT_EQ(json(*completed.find("result")), R"({"content":[{"text":)" + quoted(answerText) + R"(,"type":"text"}]})");
  readNotification("turn/completed");
  EXPECT_EQ(streamed(), "Done.\n\n" + answerText);

  // A tool error completes the item as failed, and its text still ends the reply.
  seen_.clear();
  startTurn(thread, "Again");
  EXPECT_EQ(*readMcpItem("item/completed").findString("status"), "failed");
  readNotification("turn/completed");
  EXPECT_EQ(streamed(), "Done.\n\nthe program failed");

  const std::string log = endAndReadEnded();
  EXPECT_NE(log.find("MCP server probe exited with status 0"), std::string::npos) << log;
  // Started exactly as configured: its arguments, its folder, and of our variables only those it names.
  const Json launch = jsonLines(record / "launch.json").at(0);
  EXPECT_EQ(json(*launch.find("argv")),
            json(foundation::JsonArray{Json(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")),
                                       Json("--record"), Json(record.string())}));
  EXPECT_EQ(*launch.findString("cwd"), serverFolder.string());
  EXPECT_EQ(json(*launch.find("environment")), R"({"FIXED":"fixed value","HOME":"/nonexistent","PASSED":"yes"})");
  EXPECT_TRUE(std::filesystem::exists(record / "ended")) << "its input was not closed";
  EXPECT_FALSE(processExists(*launch.find("pid")->ifInteger())) << "the server outlived the stand-in";

  // What the server heard: forms announced, its ping answered, calls that carry the turn's identity.
  const std::vector<Json> received = jsonLines(record / "received.jsonl");
  ASSERT_GE(received.size(), 4u);
  const Json& initialize = received.front();
  EXPECT_EQ(*initialize.findString("method"), "initialize");
  EXPECT_EQ(*initialize.findString("jsonrpc"), "2.0");
  EXPECT_EQ(json(*initialize.find("params")->find("capabilities")), R"({"elicitation":{"form":{}}})");
  EXPECT_EQ(*initialize.find("params")->findString("protocolVersion"), "2025-06-18");
  EXPECT_EQ(*received[1].findString("method"), "notifications/initialized");
  const auto answered = [&](const Json& id) {
    return std::ranges::find_if(received, [&](const Json& line) {
      return line.find("method") == nullptr && line.find("id") && *line.find("id") == id;
    });
  };
  ASSERT_NE(answered(Json("server-ping-1")), received.end());
  EXPECT_EQ(json(*answered(Json("server-ping-1"))->find("result")), "{}");
  EXPECT_NE(
      std::ranges::find_if(
          received, [](const Json& line) { return line.findString("method") && *line.findString("method") == "ping"; }),
      received.end())
      << "the stand-in never pinged the server";
  const Json call = receivedByServer(record, "tools/call");
  const Json& meta = *call.find("params")->find("_meta");
  EXPECT_EQ(*call.find("params")->findString("name"), "run_browser");
  EXPECT_EQ(json(*call.find("params")->find("arguments")), R"({"code":"ask"})");
  EXPECT_EQ(*meta.findString("callId"), turn + "-mcp");
  EXPECT_NE(meta.find("progressToken")->ifInteger(), nullptr);
  EXPECT_EQ(*meta.findString("threadId"), thread);
  EXPECT_EQ(json(*meta.find("x-vaded-turn-metadata")),
            R"({"session_id":")" + thread + R"(","thread_id":")" + thread + R"(","turn_id":")" + turn + R"("})");
  ASSERT_NE(answered(Json("elicit-1")), received.end());
  EXPECT_EQ(json(*answered(Json("elicit-1"))->find("result")),
            R"({"_meta":null,"action":"accept","content":{"allowed":true}})");
}

TEST_F(McpServersTest, AnInterruptCancelsTheCallAndWithdrawsItsOpenForm) {
  start(scenarioCalling({"ask"}), serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  const std::string thread = startThread(home());
  const std::string turn = startTurn(thread, "Use the browser");
  const Json form = readServerRequest("mcpServer/elicitation/request");
  // The form is withdrawn before anything else is said of the turn.
  child_->write(R"({"id":99,"method":"turn/interrupt","params":{"threadId":")" + thread + R"(","turnId":")" + turn +
                R"("}})"
                "\n");
  const Json resolved = readNotification("serverRequest/resolved");
  EXPECT_EQ(json(*resolved.find("params")),
            R"({"requestId":)" + json(*form.find("id")) + R"(,"threadId":")" + thread + R"("})");
  const Json item = readMcpItem("item/completed");
  EXPECT_EQ(*item.findString("status"), "failed");
  EXPECT_EQ(*turnOf(readNotification("turn/completed")).findString("status"), "interrupted");

  const Json call = receivedByServer(record, "tools/call");
  const Json cancelled = receivedByServer(record, "notifications/cancelled");
  EXPECT_EQ(*cancelled.find("params")->find("requestId"), *call.find("id"));
  endAndReadEnded();
}

TEST_F(McpServersTest, WhatTheServerLeftHoldingItsOutputIsKilledWithItsGroupWhenTheStandInExits) {
  start(scenarioCalling({"leave-child"}),
        serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  startTurn(startThread(home()), "Use the browser");
  readNotification("turn/completed");
  EXPECT_NE(streamed().find("left a child"), std::string::npos) << streamed();
  const std::int64_t left = std::stoll(readTestFile(record / "left-child.pid"));
  ASSERT_TRUE(processExists(left));
  const auto ending = std::chrono::steady_clock::now();
  const std::string log = endAndReadEnded();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, 5s);
  EXPECT_NE(log.find("MCP server probe exited with status 0; what it left running was killed"), std::string::npos)
      << log;
  EXPECT_TRUE(goneSoon([&] { return isRunning(left); })) << "the process the server left still runs";
}

// The application stops the runtime with SIGTERM and waits for it with a kill deadline: the stand-in ends at
// once, and its server, whose input ends with it, follows.
TEST_F(McpServersTest, ASigtermEndsTheStandInAtOnceAndItsServerWithTheEndOfItsInput) {
  start(scenarioCalling({"quit"}), serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  receivedByServer(record, "initialize");
  const std::int64_t server = *jsonLines(record / "launch.json").at(0).find("pid")->ifInteger();
  const auto signalled = std::chrono::steady_clock::now();
  child_->sendSignal(SIGTERM);
  const auto ended = child_->waitForExit(kWaitLimit);
  ASSERT_TRUE(ended) << "the stand-in still runs after SIGTERM";
  EXPECT_EQ(*ended, (platform::ChildTermination{platform::ChildTermination::Kind::signalled, SIGTERM}));
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
  EXPECT_TRUE(goneSoon([&] { return isRunning(server); })) << "the server outlived the end of its input";
}

TEST_F(McpServersTest, AServerThatQuitsIsReapedAtOnceAndWhatItWroteOnItsStandardErrorIsLogged) {
  start(scenarioCalling({"quit"}), serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  startTurn(startThread(home()), "Use the browser");
  readNotification("turn/completed");
  const std::int64_t server = *foundation::readJson(readTestFile(record / "launch.json"))->find("pid")->ifInteger();
  // Gone from the process table while the stand-in still runs: no zombie is kept until it exits.
  EXPECT_TRUE(goneSoon([&] { return processExists(server); })) << "the server that quit was not reaped";
  const std::string log = endAndReadEnded();
  EXPECT_NE(log.find("MCP server probe: quitting on request"), std::string::npos) << log;
  EXPECT_NE(log.find("MCP server probe ended its output; it exited with status 3"), std::string::npos) << log;
}

// With an answer the turn says its reply before the call and the answer after it; the server's texts stay
// in the call's item, and a failure is told as one.
TEST_F(McpServersTest, WithAnAnswerTheTurnAnswersInWordsAndTheResultStaysInTheItem) {
  start(scenarioCalling({"look", "fail"}, "It worked."), serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  const std::string thread = startThread(home());
  for (const auto& [message, status, reply] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Look", "completed", "Done.It worked."},
           {"Again", "failed", "Done.The tool reported a failure; what it answered is in its call above."}}) {
    SCOPED_TRACE(message);
    seen_.clear();
    startTurn(thread, message);
    readMcpItem("item/started");
    EXPECT_EQ(streamed(), "Done.") << "said before the call";
    const Json completed = readMcpItem("item/completed");
    EXPECT_EQ(*completed.findString("status"), status);
    EXPECT_NE(completed.find("result")->find("content"), nullptr) << json(completed);
    readNotification("turn/completed");
    EXPECT_EQ(streamed(), reply);
  }
  endAndReadEnded();
}

TEST_F(McpServersTest, AServerThatCannotStartFailsItsCallsAndTheTurnSaysWhy) {
  start(scenarioCalling({"ask"}), serverOverrides((home() / "no-such-server").string()));
  const std::string thread = startThread(home());
  startTurn(thread, "Use the browser");
  const Json item = readMcpItem("item/completed");
  EXPECT_EQ(*item.findString("status"), "failed");
  EXPECT_NE(item.find("error")->findString("message")->find("is not running"), std::string::npos) << json(item);
  readNotification("turn/completed");
  EXPECT_TRUE(streamed().starts_with("Done.\n\nThe tool call failed: ")) << streamed();
  EXPECT_NE(endAndReadEnded().find("MCP server probe did not start"), std::string::npos);
}

// A server that died stays down: every later call fails at once, until the runtime's reload starts it
// again, which the application hears as its start-up ("starting", then "ready").
TEST_F(McpServersTest, AServerThatDiedFailsItsCallsUntilAReloadStartsItAgain) {
  start(scenarioCalling({"quit", "before-reload", "after-reload"}),
        serverOverrides(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER")));
  const std::string thread = startThread(home());
  startTurn(thread, "Quit");
  EXPECT_NE(nextCallFailure().find("probe is not running: its output ended"), std::string::npos);
  readNotification("turn/completed");
  startTurn(thread, "Again");
  EXPECT_NE(nextCallFailure().find("is not running"), std::string::npos);
  readNotification("turn/completed");

  seen_.clear();
  EXPECT_TRUE(ask("config/mcpServer/reload", "null").find("result"));
  EXPECT_EQ(startupStatusesUntil("ready"), (std::vector<std::string>{"starting", "ready"}));
  seen_.clear();
  startTurn(thread, "After the reload");
  EXPECT_EQ(*readMcpItem("item/completed").findString("status"), "completed");
  readNotification("turn/completed");
  EXPECT_NE(streamed().find("ran after-reload"), std::string::npos) << streamed();
  const auto initializes = std::ranges::count_if(jsonLines(record / "received.jsonl"), [](const Json& line) {
    const std::string* method = line.findString("method");
    return method != nullptr && *method == "initialize";
  });
  EXPECT_EQ(initializes, 2) << "a new server process is started and initialized";

  // What the reload starts is told before its answer.
  seen_.clear();
  ask("config/mcpServer/reload", "null");
  EXPECT_TRUE(toldStartupStatuses().empty()) << "a running server is left running";
  EXPECT_NE(endAndReadEnded().find("MCP server probe is started again"), std::string::npos);
}

// A server whose program has gone by the reload does not start: its start-up is told "failed", and its
// calls say why it is not running.
TEST_F(McpServersTest, AReloadThatCannotStartTheServerTellsItFailedAndItsCallsSayWhy) {
  const std::filesystem::path program = home() / "tool-server";
  std::filesystem::copy_file(foundation::testing::buildPath("CT_STAND_IN_MCP_TOOL_SERVER"), program);
  start(scenarioCalling({"quit", "after-reload"}), serverOverrides(program.string()));
  const std::string thread = startThread(home());
  startTurn(thread, "Quit");
  (void)nextCallFailure();
  readNotification("turn/completed");
  std::filesystem::remove(program);

  seen_.clear();
  ask("config/mcpServer/reload", "null");
  EXPECT_EQ(startupStatusesUntil("failed"), (std::vector<std::string>{"starting", "failed"}));
  startTurn(thread, "After the reload");
  EXPECT_NE(nextCallFailure().find("probe is not running: "), std::string::npos);
  readNotification("turn/completed");
}

TEST_F(McpServersTest, TrustedStopHooksRunWhenEachTurnEndsAndOneOverItsTimeoutIsKilled) {
  // The input is one JSON object without a line feed: the recorder ends each with one.
  const std::string recorder = "{ cat; echo; } >> '" + (record / "hook-input.jsonl").string() + "'";
  const std::string sleeper = "echo $$ > '" + (record / "sleeper.pid").string() + "'; sleep 30; echo late > '" +
                              (record / "late").string() + "'";
  const std::string untrusted = "echo ran > '" + (record / "untrusted").string() + "'";
  const std::string hooks = "hooks.Stop=[{hooks=[{type=\"command\",async=false,timeout=15,command=" + quoted(recorder) +
                            "},{type=\"command\",async=false,timeout=1,command=" + quoted(sleeper) +
                            "}]},{hooks=[{type=\"command\",async=false,command=" + quoted(untrusted) + "}]}]";
  // The person trusted the first two hooks (their keys are their places in the list).
  JsonObject state;
  for (const auto& [index, command] : {std::pair{0, recorder}, std::pair{1, sleeper}}) {
    state.insert_or_assign("sessionFlags/stop/" + std::to_string(index),
                           JsonObject{{"trusted_hash", Json("sha256:" + foundation::sha256Hex(command))}});
  }
  start(json(JsonObject{
            {"configuration", JsonObject{{"user", JsonObject{{"hooks", JsonObject{{"state", std::move(state)}}}}}}},
            {"conversations", JsonObject{{"reply", foundation::JsonArray{Json("Done.")}}}}}),
        {"-c", hooks});
  const std::string thread = startThread(home());
  std::vector<std::string> turns;
  for (const std::string_view message : {"One", "Two"}) {
    const auto began = std::chrono::steady_clock::now();
    turns.push_back(startTurn(thread, message));
    readNotification("turn/completed");
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_GE(took, 1s) << "the turn did not wait for its hooks";
    EXPECT_LT(took, 10s) << "the sleeping hook was not ended at its timeout";
    // The turn completed only once its hooks had run.
    EXPECT_EQ(jsonLines(record / "hook-input.jsonl").size(), turns.size());
  }
  const std::vector<Json> inputs = jsonLines(record / "hook-input.jsonl");
  ASSERT_EQ(inputs.size(), 2u);
  for (std::size_t index = 0; index < inputs.size(); ++index) {
    EXPECT_EQ(*inputs[index].findString("hook_event_name"), "Stop");
    EXPECT_EQ(*inputs[index].findString("session_id"), thread);
    EXPECT_EQ(*inputs[index].findString("turn_id"), turns[index]);
  }
  const std::int64_t sleeperPid = std::stoll(readTestFile(record / "sleeper.pid"));
  EXPECT_FALSE(processExists(sleeperPid)) << "the hook over its timeout still runs";
  EXPECT_FALSE(std::filesystem::exists(record / "late"));
  EXPECT_FALSE(std::filesystem::exists(record / "untrusted")) << "an untrusted hook ran";
  const std::string log = endAndReadEnded();
  EXPECT_NE(log.find("killed after its 1 s timeout"), std::string::npos) << log;
  EXPECT_NE(log.find("Stop hook 2 not run after " + turns[0] + ": untrusted"), std::string::npos) << log;
}

TEST_F(McpServersTest, AStopHookRunsOnceTheApplicationHasTrustedItThroughTheRuntimesRequests) {
  const std::string recorder = "{ cat; echo; } >> '" + (record / "hook-input.jsonl").string() + "'";
  start(json(JsonObject{{"configuration", JsonObject{}},
                        {"conversations", JsonObject{{"reply", foundation::JsonArray{Json("Done.")}}}}}),
        {"-c", "hooks.Stop=[{hooks=[{type=\"command\",async=false,timeout=15,command=" + quoted(recorder) + "}]}]"});
  const std::string thread = startThread(home());
  startTurn(thread, "One");
  readNotification("turn/completed");
  EXPECT_FALSE(std::filesystem::exists(record / "hook-input.jsonl")) << "the hook ran before it was trusted";

  // The application's trust step: the hook's key and hash, the user layer, one versioned write.
  const std::string cwds = R"({"cwds":[)" + quoted(home().string()) + "]}";
  const Json listed =
      ask("hooks/list", cwds).find("result")->find("data")->ifArray()->front().find("hooks")->ifArray()->front();
  EXPECT_EQ(*listed.findString("trustStatus"), "untrusted");
  const Json layers = *ask("config/read", R"({"includeLayers":true})").find("result")->find("layers");
  const auto user = std::ranges::find_if(
      *layers.ifArray(), [](const Json& layer) { return *layer.find("name")->findString("type") == "user"; });
  ASSERT_NE(user, layers.ifArray()->end());
  const Json written =
      ask("config/batchWrite",
          json(JsonObject{
              {"edits", foundation::JsonArray{JsonObject{
                            {"keyPath", Json("hooks.state." + quoted(*listed.findString("key")) + ".trusted_hash")},
                            {"mergeStrategy", Json("upsert")},
                            {"value", *listed.find("currentHash")}}}},
              {"expectedVersion", *user->find("version")},
              {"filePath", *user->find("name")->find("file")},
              {"reloadUserConfig", Json(true)}}));
  EXPECT_EQ(*written.find("result")->findString("status"), "ok") << json(written);
  EXPECT_EQ(*ask("hooks/list", cwds)
                 .find("result")
                 ->find("data")
                 ->ifArray()
                 ->front()
                 .find("hooks")
                 ->ifArray()
                 ->front()
                 .findString("trustStatus"),
            "trusted");

  const std::string second = startTurn(thread, "Two");
  readNotification("turn/completed");
  const std::vector<Json> inputs = jsonLines(record / "hook-input.jsonl");
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(*inputs.front().findString("turn_id"), second);
  endAndReadEnded();
}

// The provider's own MCP server (with a scripted runner in place of its browser programs) as the server:
// it checks the calls' identity, asks its approval form and honours a cancellation as it does in use.
TEST_F(McpServersTest, TheProvidersMcpServerTakesTheCallsAndItsApprovalFormIsAnsweredThroughTheApplication) {
  start(scenarioCalling({"approve", "approve", "loop", "hello"}),
        {"-c", "mcp_servers.probe.command=" +
                   quoted(foundation::testing::buildPath("CT_BROWSER_PROVIDER_SCRIPTED_MCP_SERVER"))});
  const std::string thread = startThread(home());
  // Accepted, then declined: the program hears each answer.
  for (const auto& [answer, heard] :
       {std::pair{R"({"_meta":null,"action":"accept","content":{"confirmation":true}})", "\"approved\""},
        std::pair{R"({"_meta":null,"action":"decline","content":null})", "not approved"}}) {
    seen_.clear();
    const std::string turn = startTurn(thread, "Go on");
    const Json form = readServerRequest("mcpServer/elicitation/request");
    const Json& params = *form.find("params");
    EXPECT_EQ(*params.findString("serverName"), "probe");
    EXPECT_EQ(*params.findString("turnId"), turn);
    EXPECT_EQ(*params.findString("mode"), "form");
    EXPECT_EQ(*params.find("_meta")->findString("corvane_talvo_interaction_kind"), "browser_action") << json(params);
    child_->write(R"({"id":)" + json(*form.find("id")) + R"(,"result":)" + answer + "}\n");
    const Json item = readMcpItem("item/completed");
    EXPECT_EQ(*item.findString("status"), "completed") << json(item);
    readNotification("turn/completed");
    EXPECT_NE(streamed().find(heard), std::string::npos) << streamed();
    if (std::string_view(heard) == "\"approved\"") {
      EXPECT_EQ(streamed().find("not approved"), std::string::npos);
    }
  }
  // A program that runs until it is cancelled ends with the interrupt, and the server takes the next call.
  const std::string looping = startTurn(thread, "Loop");
  readMcpItem("item/started");
  ask("turn/interrupt", R"({"threadId":")" + thread + R"(","turnId":")" + looping + R"("})");
  EXPECT_EQ(*turnOf(readNotification("turn/completed")).findString("status"), "interrupted");
  seen_.clear();
  startTurn(thread, "Hello");
  EXPECT_EQ(*readMcpItem("item/completed").findString("status"), "completed");
  readNotification("turn/completed");
  EXPECT_NE(streamed().find("hello"), std::string::npos) << streamed();
  const std::string log = endAndReadEnded();
  EXPECT_NE(log.find("MCP server probe exited with status 0"), std::string::npos) << log;
}

}  // namespace
}  // namespace stand_in
