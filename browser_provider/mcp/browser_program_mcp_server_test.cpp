#include "browser_provider/mcp/browser_program_mcp_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/mcp/testing/mcp_server_harness.hpp"

namespace browser_provider {
namespace {

using mcp_testing::callLine;
using mcp_testing::initializeLine;
using mcp_testing::MCPServerHarness;

constexpr std::string_view kInvalidRequest = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";
constexpr std::string_view kInitialized = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
constexpr std::string_view kInitializeResult =
    R"({"id":0,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18",)"
    R"("serverInfo":{"name":"corvane_talvo_browser","title":"Corvane Talvo Browser","version":"1.0.0"}}})";

struct ExchangeCase {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> output;
};

// Every line in, then the end of input: exactly these lines out, and a normal end.
void expectExchange(const ExchangeCase& testCase) {
  SCOPED_TRACE(testCase.name);
  MCPServerHarness harness;
  harness.start();
  for (const std::string& line : testCase.input) harness.send(line);
  ASSERT_TRUE(harness.finish().has_value());
  std::string expected;
  for (const std::string& line : testCase.output) expected += line + "\n";
  EXPECT_EQ(harness.rest(), expected);
}

TEST(BrowserProgramMCPServerTest, LifecycleAndEnvelopeRules) {
  const std::string init = initializeLine(false);
  const std::string initialized(kInitialized);
  const std::string invalid(kInvalidRequest);
  const std::string toolsList = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
  const ExchangeCase cases[] = {
      {"ping before initialize", {R"({"jsonrpc":"2.0","id":1,"method":"ping"})"}, {R"({"id":1,"jsonrpc":"2.0","result":{}})"}},
      {"not JSON", {"{nope"}, {R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"}},
      {"not an object", {"[1]"}, {invalid}},
      {"wrong jsonrpc", {R"({"jsonrpc":"1.0","id":1,"method":"ping"})"}, {invalid}},
      {"method not a string", {R"({"jsonrpc":"2.0","id":1,"method":5})"}, {invalid}},
      {"ping without an id", {R"({"jsonrpc":"2.0","method":"ping"})"}, {invalid}},
      {"initialize without an id", {R"({"jsonrpc":"2.0","method":"initialize","params":{"protocolVersion":"2025-06-18"}})"},
       {invalid}},
      {"tools/list before initialize", {toolsList}, {invalid}},
      {"tools/list before the initialized notification", {init, toolsList}, {std::string(kInitializeResult), invalid}},
      {"initialized notification before initialize", {initialized}, {invalid}},
      {"initialized notification with an id", {init, R"({"jsonrpc":"2.0","id":4,"method":"notifications/initialized"})"},
       {std::string(kInitializeResult), invalid}},
      {"cancellation with an id", {R"({"jsonrpc":"2.0","id":4,"method":"notifications/cancelled","params":{"requestId":1}})"},
       {invalid}},
      {"cancellation while idle", {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})"}, {}},
      {"unknown method", {R"({"jsonrpc":"2.0","id":"u","method":"resources/list"})"},
       {R"({"error":{"code":-32601,"message":"Method not found"},"id":"u","jsonrpc":"2.0"})"}},
      {"unknown notification", {R"({"jsonrpc":"2.0","method":"notifications/progress"})"}, {}},
      {"a response while no form waits", {R"({"jsonrpc":"2.0","id":"action-1","result":{}})"}, {invalid}},
      {"unsupported protocol version",
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"},
       {R"({"error":{"code":-32602,"message":"Unsupported MCP protocol version"},"id":1,"jsonrpc":"2.0"})"}},
      {"initialize with empty params", {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"},
       {R"({"error":{"code":-32602,"message":"Unsupported MCP protocol version"},"id":1,"jsonrpc":"2.0"})"}},
      {"a second initialize changes nothing",
       {init, initialized, R"({"jsonrpc":"2.0","id":9,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})",
        R"({"jsonrpc":"2.0","id":7,"method":"ping"})"},
       {std::string(kInitializeResult),
        R"({"error":{"code":-32602,"message":"Unsupported MCP protocol version"},"id":9,"jsonrpc":"2.0"})",
        R"({"id":7,"jsonrpc":"2.0","result":{}})"}},
      {"ids echoed with their JSON type",
       {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":"7","method":"ping"})",
        R"({"jsonrpc":"2.0","id":7.5,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"method":"ping"})"},
       {R"({"id":7,"jsonrpc":"2.0","result":{}})", R"({"id":"7","jsonrpc":"2.0","result":{}})",
        R"({"id":7.5,"jsonrpc":"2.0","result":{}})", R"({"id":null,"jsonrpc":"2.0","result":{}})"}},
  };
  for (const ExchangeCase& testCase : cases) expectExchange(testCase);
}

TEST(BrowserProgramMCPServerTest, ToolsListGivesTheOneToolOnceReady) {
  MCPServerHarness harness;
  harness.startReady();
  harness.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{"cursor":"x"}})");
  const auto line = harness.next();
  ASSERT_TRUE(line.has_value());
  const auto response = decodeBrowserProgramJSON(*line);
  ASSERT_TRUE(response.has_value());
  const foundation::Json* tools = response->find("result")->find("tools");
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->ifArray()->size(), 1u);
  const foundation::Json& tool = tools->ifArray()->front();
  EXPECT_EQ(*tool.findString("name"), "run_browser");
  EXPECT_EQ(*tool.findString("title"), "Run an Corvane Talvo browser program");
  EXPECT_EQ(response->find("result")->find("nextCursor"), nullptr);
  const foundation::Json* code = tool.find("inputSchema")->find("properties")->find("code");
  EXPECT_EQ(*code->find("maxLength"), foundation::Json(65'536));
  EXPECT_EQ(*tool.find("inputSchema")->find("additionalProperties"), foundation::Json(false));
  EXPECT_EQ(*tool.find("annotations")->find("openWorldHint"), foundation::Json(true));
  EXPECT_EQ(*tool.find("annotations")->find("readOnlyHint"), foundation::Json(false));
}

TEST(BrowserProgramMCPServerTest, ToolCallArgumentsAndContextAreCheckedBeforeAnyRun) {
  const std::string meta =
      R"("_meta":{"callId":"c","progressToken":1,"threadId":"t","x-vaded-turn-metadata":{"session_id":"t","thread_id":"t","turn_id":"u"}})";
  const std::string arguments = R"("Invalid run_browser arguments")";
  const std::string context = R"("Invalid run_browser tool call context")";
  struct CallCase {
    const char* name;
    std::string params;
    std::string message;
  };
  const CallCase cases[] = {
      {"no params", "", arguments},
      {"empty params", R"(,"params":{})", arguments},
      {"another tool", R"(,"params":{"name":"run_shell","arguments":{"code":"1"},)" + meta + "}", arguments},
      {"a member besides code", R"(,"params":{"name":"run_browser","arguments":{"code":"1","x":1},)" + meta + "}",
       arguments},
      {"code not a string", R"(,"params":{"name":"run_browser","arguments":{"code":1},)" + meta + "}", arguments},
      {"a key besides name, arguments and _meta",
       R"(,"params":{"name":"run_browser","arguments":{"code":"1"},"task":1,)" + meta + "}", arguments},
      {"no arguments", R"(,"params":{"name":"run_browser",)" + meta + "}", arguments},
      {"no _meta", R"(,"params":{"name":"run_browser","arguments":{"code":"1"}})", context},
      {"thread identity mismatch",
       R"(,"params":{"name":"run_browser","arguments":{"code":"1"},"_meta":{"callId":"c","progressToken":1,"threadId":"t",)"
       R"("x-vaded-turn-metadata":{"session_id":"T","thread_id":"t","turn_id":"u"}}})",
       context},
  };
  for (const CallCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MCPServerHarness harness;
    harness.startReady();
    harness.send(R"({"jsonrpc":"2.0","id":5,"method":"tools/call")" + testCase.params + "}");
    EXPECT_EQ(harness.next(), R"({"error":{"code":-32602,"message":)" + testCase.message + R"(},"id":5,"jsonrpc":"2.0"})");
    ASSERT_TRUE(harness.finish().has_value());
    EXPECT_EQ(harness.runner.runs, 0);
  }
}

TEST(BrowserProgramMCPServerTest, FinishedAndFailedProgramsBecomeToolResults) {
  MCPServerHarness harness;
  harness.runner.script = [](std::string_view code, const BrowserProgramToolCallContext& context,
                             const BrowserProgramRunHandlers&) -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    EXPECT_EQ(context.threadID, "thread-1");
    EXPECT_EQ(context.turnID, "turn-1");
    EXPECT_EQ(context.callID, "call-1");
    EXPECT_EQ(context.progressToken, 3u);
    if (code == "fail") return std::unexpected(BrowserProgramFailure::workerDeadlineExceeded());
    return BrowserProgramRunResult{foundation::Json(2), {}};
  };
  harness.startReady();
  harness.send(callLine("1", "return 1 + 1"));
  EXPECT_EQ(harness.next(),
            R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"2","type":"text"}],"isError":false,"structuredContent":2}})");
  harness.send(callLine("\"2\"", "fail"));
  const std::string evidence = *encodedData(BrowserProgramFailure::workerDeadlineExceeded().evidenceJSON());
  EXPECT_EQ(harness.next(), R"({"id":"2","jsonrpc":"2.0","result":{"content":[{"text":"browserProgram.workerDeadlineExceeded",)"
                            R"("type":"text"}],"isError":true,"structuredContent":)" + evidence + "}}");
}

TEST(BrowserProgramMCPServerTest, CancellationOfTheRunningCallEndsItWithoutAResponse) {
  MCPServerHarness harness;
  int polls = 0;
  harness.runner.script = [&](std::string_view code, const BrowserProgramToolCallContext&,
                              const BrowserProgramRunHandlers& handlers) -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    while (code != "after") {
      ++polls;
      auto cancelled = handlers.isCancelled();
      if (!cancelled) return std::unexpected(cancelled.error());
      if (*cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return BrowserProgramRunResult{foundation::Json("done"), {}};
  };
  harness.startReady();
  harness.send(callLine("11", "while (true) {}"));
  // Set aside while the call runs: a ping, a second call, and a cancellation of the id "11", which is
  // not the running call's id 11.
  harness.send(R"({"jsonrpc":"2.0","id":12,"method":"ping"})");
  harness.send(callLine("13", "after"));
  harness.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"11"}})");
  harness.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":11}})");
  // No response for 11; then the lines set aside, in arrival order.
  EXPECT_EQ(harness.next(), R"({"id":12,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(harness.next(), R"({"id":13,"jsonrpc":"2.0","result":{"content":[{"text":"\"done\"","type":"text"}],)"
                            R"("isError":false,"structuredContent":"done"}})");
  EXPECT_GT(polls, 0);
  ASSERT_TRUE(harness.finish().has_value());
  EXPECT_EQ(harness.rest(), "");
}

TEST(BrowserProgramMCPServerTest, EndOfInputDuringACallStopsTheServerWithoutAResponse) {
  MCPServerHarness harness;
  harness.runner.script = [](std::string_view, const BrowserProgramToolCallContext&,
                             const BrowserProgramRunHandlers& handlers) -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    while (true) {
      auto cancelled = handlers.isCancelled();
      if (!cancelled || *cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  harness.startReady();
  harness.send(callLine("1", "loop"));
  harness.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
  // The ping set aside is never handled: the server stops.
  ASSERT_TRUE(harness.finish().has_value());
  EXPECT_TRUE(harness.server().shouldStop());
  EXPECT_EQ(harness.rest(), "");
}

// A program that runs until the cancellation check fails it or reports it cancelled.
std::expected<BrowserProgramRunResult, BrowserProgramFailure> runsUntilItsCheckFails(
    std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers& handlers) {
  while (true) {
    auto cancelled = handlers.isCancelled();
    if (!cancelled) return std::unexpected(cancelled.error());
    if (*cancelled) return std::unexpected(BrowserProgramFailure::programCancelled());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(BrowserProgramMCPServerTest, TheSixtyFifthLineSetAsideEndsTheProgramAndARequestAmongThemIsStillAnswered) {
  MCPServerHarness harness;
  harness.runner.script = runsUntilItsCheckFails;
  harness.startReady();
  harness.send(callLine("1", "loop"));
  for (int index = 0; index < 64; ++index) harness.send(R"({"jsonrpc":"2.0","method":"notifications/progress"})");
  harness.send(R"({"jsonrpc":"2.0","id":"lost","method":"ping"})");
  EXPECT_EQ(harness.next(), R"({"error":{"code":-32603,"message":"Request not kept: too many messages while a browser )"
                            R"(program ran"},"id":"lost","jsonrpc":"2.0"})");
  const std::string evidence = *encodedData(
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::deferredMCPMessages, 64).evidenceJSON());
  EXPECT_EQ(harness.next(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"browserProgram.resourceLimit",)"
                            R"("type":"text"}],"isError":true,"structuredContent":)" + evidence + "}}");
  // The 64 kept notifications are handled (and ignored) afterwards; the server still serves.
  harness.send(R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  EXPECT_EQ(harness.next(), R"({"id":3,"jsonrpc":"2.0","result":{}})");
}

TEST(BrowserProgramMCPServerTest, RequestsReadBehindTheLineThatDidNotFitAreAnsweredToo) {
  MCPServerHarness harness;
  harness.runner.script = runsUntilItsCheckFails;
  harness.startReady();
  harness.send(callLine("1", "loop"));
  // One write, so the server reads the lines behind the 65th in the same pass as the 65th.
  std::string batch;
  for (int index = 0; index < 64; ++index) batch += R"({"jsonrpc":"2.0","method":"notifications/progress"})" "\n";
  batch += R"({"jsonrpc":"2.0","id":"first","method":"ping"})" "\n";
  batch += R"({"jsonrpc":"2.0","method":"notifications/progress"})" "\n";
  batch += R"({"jsonrpc":"2.0","id":"second","method":"ping"})" "\n";
  batch += R"({"jsonrpc":"2.0","id":"third","method":"tools/list"})";
  harness.send(batch);
  for (const char* id : {"first", "second", "third"}) {
    EXPECT_EQ(harness.next(), std::string(R"({"error":{"code":-32603,"message":"Request not kept: too many messages )"
                                          R"(while a browser program ran"},"id":")") + id + R"(","jsonrpc":"2.0"})");
  }
  const std::string evidence = *encodedData(
      BrowserProgramFailure::resourceLimit(BrowserProgramResource::deferredMCPMessages, 64).evidenceJSON());
  EXPECT_EQ(harness.next(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"browserProgram.resourceLimit",)"
                            R"("type":"text"}],"isError":true,"structuredContent":)" + evidence + "}}");
  ASSERT_TRUE(harness.finish().has_value());
  EXPECT_EQ(harness.rest(), "");
}

TEST(BrowserProgramMCPServerTest, DeferredBytesAreBoundedToo) {
  MCPServerHarness harness;
  ASSERT_TRUE(harness.server().deferMessage(std::string(kMaximumDeferredMCPBytes - 1, 'x')).has_value());
  ASSERT_TRUE(harness.server().deferMessage("y").has_value());
  const auto refused = harness.server().deferMessage("z");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), BrowserProgramFailure::resourceLimit(BrowserProgramResource::deferredMCPBytes,
                                                                  kMaximumDeferredMCPBytes));
}

}  // namespace
}  // namespace browser_provider
