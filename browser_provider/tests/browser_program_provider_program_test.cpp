// The provider program as the agent runtime and the application start it: the staged executable on
// pipes, its real program workers, the MCP lines it answers, its modes and their failure output.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "browser_provider/frames/browser_program_frames.hpp"
#include "browser_provider/runtime/worker/browser_program_worker.hpp"
#include "browser_provider/service/testing/answering_broker.hpp"
#include "browser_provider/tests/provider_session.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider::program_testing {
namespace {

using foundation::testing::kWaitLimit;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using namespace std::chrono_literals;

const std::string& provider() { return foundation::testing::buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"); }

std::string text(const Json& value) { return foundation::writeJson(value).value_or("<no JSON text>"); }

// The processes whose parent is `parent`, read from /proc.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* directory = ::opendir("/proc");
  if (!directory) return children;
  while (const dirent* entry = ::readdir(directory)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid: the command may hold blanks and parentheses, so read after the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent && state != 'Z') children.push_back(pid);
  }
  ::closedir(directory);
  return children;
}

// The soft "Max cpu time" of `pid` from /proc/<pid>/limits; nothing when it cannot be read.
std::optional<std::string> cpuLimitOf(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max cpu time")) continue;
    std::istringstream fields(line.substr(std::string_view("Max cpu time").size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return std::nullopt;
}

// The CPU time (cutime + cstime) of the children `parent` has reaped, from /proc/<parent>/stat.
std::optional<std::chrono::milliseconds> reapedChildrenCpuTime(pid_t parent) {
  std::ifstream stat("/proc/" + std::to_string(parent) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // After "pid (comm) ": state is field 3, cutime and cstime are fields 16 and 17.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int index = 3; index < 16; ++index) fields >> field;
  long long childrenUser = 0, childrenSystem = 0;
  if (!(fields >> childrenUser >> childrenSystem)) return std::nullopt;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return std::chrono::milliseconds((childrenUser + childrenSystem) * 1000 / ticks);
}

// The result of the tools/call answered with `id`; fails the test when the answer is something else.
Json callResult(ProviderSession& session, const Json& id, std::chrono::milliseconds timeout = 20s) {
  auto answer = session.receive(timeout);
  EXPECT_TRUE(answer.has_value()) << "no answer for " << text(id);
  if (!answer) return nullptr;
  EXPECT_EQ(*member(*answer, "id"), id) << text(*answer);
  const Json* result = member(*answer, "result");
  EXPECT_NE(result, nullptr) << text(*answer);
  return result ? *result : Json(nullptr);
}

// The text of a failed tool result's first content item.
std::string failureText(const Json& result) {
  EXPECT_EQ(member(result, "isError") ? *member(result, "isError") : Json(nullptr), Json(true)) << text(result);
  const Json* content = member(result, "content");
  if (!content || !content->ifArray() || content->ifArray()->empty()) return {};
  const Json* first = member(content->ifArray()->front(), "text");
  return first && first->ifString() ? *first->ifString() : std::string();
}

TEST(BrowserProgramProviderProgram, InitializesListsItsToolAndEndsWithItsInput) {
  ProviderSession session(provider(), {});
  session.send(JsonObject{{"id", 1},
                          {"jsonrpc", "2.0"},
                          {"method", "initialize"},
                          {"params", JsonObject{{"capabilities", JsonObject{{"elicitation", JsonObject{{"form", JsonObject{}}}}}},
                                                {"protocolVersion", "2025-06-18"}}}});
  session.send(JsonObject{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
  session.send(JsonObject{{"id", 2}, {"jsonrpc", "2.0"}, {"method", "tools/list"}});
  const auto initialized = session.receive();
  ASSERT_TRUE(initialized.has_value());
  const Json* result = member(*initialized, "result");
  ASSERT_NE(result, nullptr) << text(*initialized);
  EXPECT_EQ(*member(*result, "protocolVersion"), Json("2025-06-18"));
  EXPECT_EQ(*member(*result, "serverInfo"),
            Json(JsonObject{{"name", "corvane_talvo_browser"}, {"title", "Corvane Talvo Browser"}, {"version", "1.0.0"}}));
  EXPECT_EQ(*member(*result, "capabilities"), Json(JsonObject{{"tools", JsonObject{{"listChanged", false}}}}));

  const auto listed = session.receive();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*member(*listed, "id"), Json(2));
  const Json* tools = member(*member(*listed, "result"), "tools");
  ASSERT_TRUE(tools && tools->ifArray() && tools->ifArray()->size() == 1u) << text(*listed);
  EXPECT_EQ(*member(tools->ifArray()->front(), "name"), Json("run_browser"));

  session.closeInput();
  EXPECT_EQ(session.receive(5s), std::nullopt);
  EXPECT_EQ(session.waitForExit(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
  EXPECT_EQ(session.errorText(), "");
}

TEST(BrowserProgramProviderProgram, RunsAProgramInAWorkerAndAnswersItsValue) {
  ProviderSession session(provider(), {});
  ASSERT_TRUE(session.initialize());
  session.send(runBrowserCall(3, "return 1 + 1"));
  EXPECT_EQ(callResult(session, 3),
            Json(JsonObject{{"content", JsonArray{JsonObject{{"text", "2"}, {"type", "text"}}}},
                            {"isError", false},
                            {"structuredContent", 2}}));
  // The worker is gone once the call is answered.
  EXPECT_TRUE(childrenOf(session.process().processID()).empty());
}

TEST(BrowserProgramProviderProgram, ABrowserCallWithoutTheBrowserConnectionFailsAndSaysWhich) {
  ProviderSession session(provider(), {});
  ASSERT_TRUE(session.initialize());
  // The provider's own service checks the target, then finds no broker to ask for the connection.
  session.send(runBrowserCall(4, "return await browser.tabs.list({browserInstanceId: 'instance-1', "
                                 "connectionId: 'connection-1'})"));
  const Json result = callResult(session, 4);
  EXPECT_EQ(failureText(result), "browserProgram.bridgeHandshakeInvalid") << text(result);
  const Json* evidence = member(result, "structuredContent");
  ASSERT_NE(evidence, nullptr) << text(result);
  EXPECT_NE(text(*evidence).find("connection-broker-not-configured"), std::string::npos) << text(result);

  // A failed call is the program's to catch: it goes on and makes further calls. A malformed target is
  // refused before anything is asked, by the service and by its tab calls alike.
  session.send(runBrowserCall(
      5, "const seen = []; try { await browser.tabs.list({}); } catch (error) { seen.push(error.message); } "
         "for (const name of ['new', 'close']) { try { await browser.tabs[name]({}); } "
         "catch (error) { seen.push(error.message); } } "
         "return seen;"));
  const Json caught = callResult(session, 5);
  EXPECT_EQ(*member(caught, "isError"), Json(false)) << text(caught);
  EXPECT_EQ(*member(caught, "structuredContent"),
            Json(JsonArray{"browserProgram.workerProtocolViolation", "browserProgram.workerProtocolViolation",
                           "browserProgram.workerProtocolViolation"}))
      << text(caught);
}

TEST(BrowserProgramProviderProgram, ListsTheBrowserInstancesTheBrokerNamesThroughItsOwnService) {
  const auto record = testing::hostRecord("instance-1", "connection-1", 1);
  testing::AnsweringBroker broker([&](const BrokerRequest& request) -> testing::BrokerAnswer {
    if (request.operation == "connections.list") return testing::listingOf({record});
    return Json(nullptr);
  });
  const auto settings = broker.clientSettings();
  ProviderSession session(provider(), {},
                          {"CORVANE_TALVO_BROWSER_CONNECTION_BROKER_SOCKET=" + *settings.socketPath,
                           "CORVANE_TALVO_BROWSER_CONNECTION_BROKER_NONCE=" + *settings.nonce});
  ASSERT_TRUE(session.initialize());
  session.send(runBrowserCall(6, "const listed = await browser.instances.list({}); "
                                 "return [listed.status, listed.instances.map(i => i.browserInstanceId)];"));
  const Json result = callResult(session, 6);
  EXPECT_EQ(*member(result, "structuredContent"), Json(JsonArray{"succeeded", JsonArray{"instance-1"}}))
      << text(result);
  EXPECT_EQ(broker.operations(), std::vector<std::string>{"connections.list"});
}

TEST(BrowserProgramProviderProgram, ACancelledProgramGetsNoAnswerAndItsWorkerEnds) {
  ProviderSession session(provider(), {});
  ASSERT_TRUE(session.initialize());
  session.send(runBrowserCall(5, "while (true) {}"));
  // Wait for the worker to run before cancelling.
  ASSERT_TRUE(foundation::testing::eventually([&] { return !childrenOf(session.process().processID()).empty(); }))
      << "no worker started";
  session.send(JsonObject{{"jsonrpc", "2.0"},
                          {"method", "notifications/cancelled"},
                          {"params", JsonObject{{"requestId", 5}, {"reason", "user"}}}});
  session.send(JsonObject{{"id", 6}, {"jsonrpc", "2.0"}, {"method", "ping"}});
  // The first line after the cancellation answers the ping: the cancelled call gets none.
  const auto answer = session.receive(kWaitLimit);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*member(*answer, "id"), Json(6)) << text(*answer);
  EXPECT_TRUE(childrenOf(session.process().processID()).empty());
}

TEST(BrowserProgramProviderProgram, AProgramThatNeverEndsIsStoppedByTheCpuLimit) {
  ProviderSession session(provider(), {});
  ASSERT_TRUE(session.initialize());
  session.send(runBrowserCall(7, "while (true) {}"));
  // The kernel holds the worker to the limit, which the worker sets on itself once started.
  const std::string expectedLimit = std::to_string(kWorkerCpuSeconds);
  const auto started = std::chrono::steady_clock::now();
  std::optional<std::string> limit;
  while (limit != expectedLimit && std::chrono::steady_clock::now() - started < kWaitLimit) {
    for (const pid_t worker : childrenOf(session.process().processID())) {
      if (auto read = cpuLimitOf(worker)) limit = std::move(read);
    }
    if (limit != expectedLimit) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(limit, expectedLimit) << "no worker with the CPU limit seen";
  const auto failure = failureText(callResult(session, 7, 40s));
  if (failure.find("browserProgram.workerDeadlineExceeded") != std::string::npos) {
    // On a loaded machine the 30 s deadline can come before 10 s of CPU: then the worker, reaped by the
    // provider, must not have had more than its limit.
    const auto used = reapedChildrenCpuTime(session.process().processID());
    ASSERT_TRUE(used.has_value());
    EXPECT_LE(*used, std::chrono::seconds(kWorkerCpuSeconds) + 1s) << used->count() << " ms of CPU";
  } else {
    EXPECT_NE(failure.find("browserProgram.workerTerminated"), std::string::npos) << failure;
  }
}

TEST(BrowserProgramProviderProgram, AProgramThatWaitsForEverMeetsTheDeadline) {
  ProviderSession session(provider(), {});
  ASSERT_TRUE(session.initialize());
  const auto started = std::chrono::steady_clock::now();
  session.send(runBrowserCall(8, "await new Promise(() => {})"));
  const auto failure = failureText(callResult(session, 8, 60s));
  EXPECT_NE(failure.find("browserProgram.workerDeadlineExceeded"), std::string::npos) << failure;
  EXPECT_GE(std::chrono::steady_clock::now() - started, 29s);
}

// A page-changing call of the scripted service's provider needs the user's approval through a form.
TEST(BrowserProgramProviderProgram, APageChangingCallAsksTheUserThroughAForm) {
  const std::string program = R"(return await browser.page.click({target: {browserInstanceId: "instance-1",
      connectionId: "connection-1", tabId: 7}, ref: "e12"}))";
  struct Case {
    const char* name;
    bool formElicitation;
    std::optional<Json> formAnswer;  // the form's "result"; none when no form may come
    std::string failure;             // the tool result's text when it failed; empty when the click ran
  };
  const Case cases[] = {
      {"declined", true, Json(JsonObject{{"action", "decline"}}), "browserProgram.actionApprovalDeclined"},
      {"cancelled", true, Json(JsonObject{{"action", "cancel"}}), "browserProgram.actionApprovalCancelled"},
      {"accepted", true, Json(JsonObject{{"action", "accept"}, {"content", JsonObject{{"confirmation", true}}}}), ""},
      {"no form support", false, std::nullopt, "browserProgram.formElicitationUnsupported"},
  };
  for (const auto& c : cases) {
    ProviderSession session(foundation::testing::buildPath("CT_SCRIPTED_BROWSER_PROGRAM_PROVIDER"), {});
    ASSERT_TRUE(session.initialize(c.formElicitation)) << c.name;
    session.send(runBrowserCall(9, program));
    if (c.formAnswer) {
      const auto form = session.receive();
      ASSERT_TRUE(form.has_value()) << c.name;
      ASSERT_EQ(*member(*form, "method"), Json("elicitation/create")) << text(*form);
      const Json formID = *member(*form, "id");
      ASSERT_TRUE(formID.ifString() && formID.ifString()->starts_with("action-")) << text(*form);
      const Json* meta = member(*member(*form, "params"), "_meta");
      ASSERT_NE(meta, nullptr) << text(*form);
      EXPECT_EQ(*member(*meta, "corvane_talvo_interaction_kind"), Json("browser_action")) << text(*form);
      session.send(JsonObject{{"id", formID}, {"jsonrpc", "2.0"}, {"result", *c.formAnswer}});
    }
    const Json result = callResult(session, 9);
    if (c.failure.empty()) {
      EXPECT_EQ(*member(result, "isError"), Json(false)) << c.name << ": " << text(result);
      const Json* value = member(result, "structuredContent");
      ASSERT_NE(value, nullptr) << text(result);
      EXPECT_EQ(*member(*value, "method"), Json("browser.page.click")) << text(result);
      continue;
    }
    EXPECT_EQ(failureText(result), c.failure) << c.name;
    const Json* evidence = member(result, "structuredContent");
    ASSERT_NE(evidence, nullptr) << text(result);
    if (c.formAnswer) {
      EXPECT_EQ(*member(*evidence, "decisionRequired"), Json(false)) << text(result);
      EXPECT_EQ(*member(*evidence, "availableNextSteps"), Json(JsonArray{"stopBrowserWorkflow"})) << text(result);
    }
  }
}

TEST(BrowserProgramProviderProgram, ModesReportTheirFailuresOnStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string linePrefix;
    std::string reasonPrefix;  // broker mode: the start of the JSON line's "reason"
  };
  const Case cases[] = {
      {{"--browser-program-worker-v1", "extra"}, "browserProgram.invalidArguments\n", ""},
      // After the broker word even refused arguments are reported as the broker's object.
      {{"--browser-connection-broker-v1", "extra"}, R"({"code":"browser.startupPreparationFailed","details":)",
       "browserProgram.invalidArguments"},
      {{"--companion-browser-preflight-v1", "extra"}, "browserProgram.invalidArguments\n", ""},
      {{"--no-such-mode"}, "browserProgram.invalidArguments\n", ""},
      {{"--browser-connection-broker-v1"}, R"({"code":"browser.startupPreparationFailed","details":)", "browserProgram."},
  };
  for (const auto& c : cases) {
    ProviderSession session(provider(), c.arguments);
    session.closeInput();
    const std::string error = session.errorText();
    EXPECT_TRUE(error.starts_with(c.linePrefix)) << error;
    EXPECT_TRUE(error.ends_with("\n")) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    if (!c.reasonPrefix.empty()) {
      const auto line = foundation::readJson(error.substr(0, error.size() - 1));
      ASSERT_TRUE(line.has_value()) << error;
      const Json* reason = member(*line, "reason");
      ASSERT_TRUE(reason && reason->ifString()) << error;
      EXPECT_TRUE(reason->ifString()->starts_with(c.reasonPrefix)) << error;
    }
    EXPECT_EQ(session.waitForExit(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 1}));
  }
}

// Worker mode as the coordinator starts it: a program that fails is one "worker:failed" frame on standard
// output and status 0, with the message only for an evaluation failure.
TEST(BrowserProgramProviderProgram, AFailedWorkerReportsInOneFrameAndEndsWithStatusZero) {
  struct Case {
    Json execute;
    std::string failure;
    std::optional<std::string> detailPrefix;
  };
  const Case cases[] = {
      {JsonObject{{"code", "return ("}, {"kind", "worker:execute"}}, "browserProgram.workerEvaluationFailed",
       "SyntaxError"},
      {JsonObject{{"code", "throw new Error('no page')"}, {"kind", "worker:execute"}},
       "browserProgram.workerEvaluationFailed", "no page"},
      {JsonArray{1, 2}, "browserProgram.workerProtocolViolation", std::nullopt},
  };
  constexpr auto kResource = BrowserProgramResource::workerFrameBytes;
  for (const auto& c : cases) {
    ProviderSession worker(provider(), {"--browser-program-worker-v1"});
    ASSERT_TRUE(writeFrame(BrowserProgramJSONValue(c.execute), worker.process().standardInput(), kWorkerFrameBytes, kResource));
    const auto frame = readFrame(worker.process().standardOutput(), kWorkerFrameBytes, kResource);
    ASSERT_TRUE(frame.has_value()) << text(c.execute);
    EXPECT_EQ(*member(*frame, "kind"), Json("worker:failed")) << text(*frame);
    EXPECT_EQ(*member(*frame, "failure"), Json(c.failure)) << text(*frame);
    const Json* detail = member(*frame, "detail");
    if (c.detailPrefix) {
      ASSERT_TRUE(detail && detail->ifString()) << text(*frame);
      EXPECT_TRUE(detail->ifString()->starts_with(*c.detailPrefix)) << text(*frame);
    } else {
      EXPECT_EQ(detail, nullptr) << text(*frame);
    }
    EXPECT_EQ(frame->ifObject()->size(), c.detailPrefix ? 3u : 2u) << text(*frame);
    EXPECT_EQ(worker.waitForExit(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}));
    EXPECT_EQ(worker.errorText(), "");
  }
}

// A worker writes no core file: it would hold the pages, screenshots and texts the program read.
TEST(BrowserProgramProviderProgram, AWorkerWritesNoCoreFile) {
  ProviderSession worker(provider(), {"--browser-program-worker-v1"});
  const Json execute = JsonObject{{"code", "await new Promise(() => {})"}, {"kind", "worker:execute"}};
  ASSERT_TRUE(writeFrame(BrowserProgramJSONValue(execute), worker.process().standardInput(), kWorkerFrameBytes,
                         BrowserProgramResource::workerFrameBytes));
  const std::string limits = "/proc/" + std::to_string(worker.process().processID()) + "/limits";
  const std::regex noCore(R"(Max core file size +0 +0 )");
  bool forbidden = false;
  for (const auto until = std::chrono::steady_clock::now() + kWaitLimit; !forbidden && std::chrono::steady_clock::now() < until;) {
    std::ifstream file(limits);
    const std::string table((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    forbidden = std::regex_search(table, noCore);
    if (!forbidden) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(forbidden) << "the worker may write a core file";
  worker.closeInput();
  EXPECT_TRUE(worker.waitForExit().has_value());
}

// The agent runtime's side played by the scripted MCP client, which starts the provider itself: each
// script's printed events, line by line, match the expected patterns.
TEST(BrowserProgramProviderProgram, TheScriptedClientSeesTheAnswersTheAgentRuntimeWould) {
  const std::string click = R"(return await browser.page.click({target: {browserInstanceId: "instance-1", )"
                            R"(connectionId: "connection-1", tabId: 7}, ref: "e12"}))";
  const std::string initialized =
      R"(line \{"id":1,"jsonrpc":"2.0","result":\{"capabilities":\{"tools":\{"listChanged":false\}\},)"
      R"("protocolVersion":"2025-06-18","serverInfo":\{"name":"corvane_talvo_browser","title":"Corvane Talvo Browser",)"
      R"("version":"1.0.0"\}\}\})";
  struct Case {
    const char* name;
    bool scriptedService;
    std::string script;
    std::vector<std::string> events;  // regular expressions, one per printed line
  };
  const Case cases[] = {
      {"lifecycle", false, "initialize forms 1\ninitialized\nlist 2\nread\nread\nclose\nend\n",
       {initialized, R"(line \{"id":2,"jsonrpc":"2.0","result":\{"tools":\[\{.*"name":"run_browser".*)", "exit 0"}},
      {"pure program", false, "initialize forms 1\nread\ninitialized\ncall 3 return 1 + 1\nread\nclose\nend\n",
       {initialized,
        R"(line \{"id":3,"jsonrpc":"2.0","result":\{"content":\[\{"text":"2","type":"text"\}\],"isError":false,"structuredContent":2\}\})",
        "exit 0"}},
      {"approval declined", true,
       "initialize forms 1\nread\ninitialized\ncall 3 " + click + "\nform\nanswer decline\nread\nclose\nend\n",
       {initialized, "form browser_action action-[0-9a-f-]{36}",
        R"(line \{"id":3,"jsonrpc":"2.0","result":\{"content":\[\{"text":"browserProgram.actionApprovalDeclined","type":"text"\}\],)"
        R"("isError":true,"structuredContent":\{"availableNextSteps":\["stopBrowserWorkflow"\],"decisionRequired":false,.*)",
        "exit 0"}},
      {"ping while the form waits, then approved", true,
       "initialize forms 1\nread\ninitialized\ncall 3 " + click +
           "\nform\nping-during-form 8\nanswer accept\nread\nclose\nend\n",
       {initialized, "form browser_action action-[0-9a-f-]{36}", "pong 8",
        R"(line \{"id":3,"jsonrpc":"2.0","result":\{.*"isError":false,"structuredContent":\{.*"method":"browser.page.click".*)",
        "exit 0"}},
      {"no form support", true, "initialize no-form 1\nread\ninitialized\ncall 3 " + click + "\nread\nclose\nend\n",
       {R"(line \{"id":1,.*)",
        R"(line \{"id":3,"jsonrpc":"2.0","result":\{"content":\[\{"text":"browserProgram.formElicitationUnsupported".*)",
        "exit 0"}},
  };
  const auto& client = foundation::testing::buildPath("CT_STAND_IN_MCP_CLIENT");
  for (const auto& c : cases) {
    const foundation::testing::TemporaryDirectory directory;
    const auto script = directory.path() / "script.txt";
    foundation::testing::writeTestFile(script, c.script);
    const auto& server = c.scriptedService ? foundation::testing::buildPath("CT_SCRIPTED_BROWSER_PROGRAM_PROVIDER") : provider();
    auto run = platform::ChildProcess::spawn(platform::ExecutableFile(client), {script.string(), server},
                                             platform::withSanitizerEnvironment({})).value();
    run.closeStandardInput();
    foundation::testing::PipeReader output(run.standardOutput());
    const std::string printed = output.readToEnd(60s).value_or("<no end>");
    std::vector<std::string> lines;
    std::istringstream split(printed);
    for (std::string line; std::getline(split, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.events.size()) << c.name << ":\n" << printed;
    for (std::size_t index = 0; index < lines.size(); ++index) {
      EXPECT_TRUE(std::regex_match(lines[index], std::regex(c.events[index]))) << c.name << ": " << lines[index];
    }
    EXPECT_EQ(run.waitForExit(kWaitLimit).value(), (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}))
        << c.name;
  }
}

}  // namespace
}  // namespace browser_provider::program_testing
