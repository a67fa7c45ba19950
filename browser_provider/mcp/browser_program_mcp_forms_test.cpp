#include <gtest/gtest.h>

#include <string>

#include "browser_provider/mcp/browser_program_mcp_server.hpp"
#include "browser_provider/mcp/testing/mcp_server_harness.hpp"

namespace browser_provider {
namespace {

using mcp_testing::callLine;
using mcp_testing::MCPServerHarness;

constexpr std::string_view kFormRequest =
    R"({"id":"action-1","jsonrpc":"2.0","method":"elicitation/create","params":{"message":"Allow?","mode":"form"}})";

// A program whose code "form" asks one form while the call `runningID` runs and returns what came back;
// any other code returns its text.
void scriptOneForm(MCPServerHarness& harness, std::string_view runningID) {
  const BrowserProgramJSONValue id = decodeBrowserProgramJSON(runningID).value();
  harness.runner.script = [&harness, id](std::string_view code, const BrowserProgramToolCallContext&,
                                         const BrowserProgramRunHandlers&) -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    if (code != "form") return BrowserProgramRunResult{foundation::Json(std::string(code)), {}};
    auto answer = harness.server().askForm(
        id, "action-1", foundation::Json(foundation::JsonObject{{"message", "Allow?"}, {"mode", "form"}}));
    if (!answer) return std::unexpected(answer.error());
    foundation::JsonObject seen;
    if (answer->result) seen.emplace("result", *answer->result);
    if (answer->rpcCode) seen.emplace("rpcCode", *answer->rpcCode);
    if (answer->rpcMessage) seen.emplace("rpcMessage", *answer->rpcMessage);
    return BrowserProgramRunResult{foundation::Json(std::move(seen)), {}};
  };
}

// A ready server whose running call `callID` waits for its form.
void openForm(MCPServerHarness& harness, std::string_view callID) {
  scriptOneForm(harness, callID);
  harness.startReady(true);
  harness.send(callLine(callID, "form"));
  EXPECT_EQ(harness.next(), kFormRequest);
}

std::string structuredContentOf(const std::string& line) {
  const auto response = decodeBrowserProgramJSON(line);
  EXPECT_TRUE(response.has_value()) << line;
  const foundation::Json* content = response ? response->find("result") : nullptr;
  content = content != nullptr ? content->find("structuredContent") : nullptr;
  return content != nullptr ? encodedData(*content).value_or("") : "(none)";
}

TEST(BrowserProgramMCPFormsTest, TheAnswerIsTheResponseWithTheFormsIdAndItsErrorIsReadWhereItIsUsable) {
  struct AnswerCase {
    const char* name;
    std::string answer;
    std::string seen;
  };
  const AnswerCase cases[] = {
      {"accepted", R"({"jsonrpc":"2.0","id":"action-1","result":{"action":"accept","content":{"confirmation":true}}})",
       R"({"result":{"action":"accept","content":{"confirmation":true}}})"},
      {"error with code and message", R"({"jsonrpc":"2.0","id":"action-1","error":{"code":-1,"message":"x"}})",
       R"({"rpcCode":-1,"rpcMessage":"x"})"},
      {"error beside a result", R"({"jsonrpc":"2.0","id":"action-1","error":{"code":7},"result":{}})", R"({"rpcCode":7})"},
      {"code too large for a signed integer", R"({"jsonrpc":"2.0","id":"action-1","error":{"code":9223372036854775808}})",
       "{}"},
      {"code not an integer", R"({"jsonrpc":"2.0","id":"action-1","error":{"code":1.5,"message":2}})", "{}"},
      {"neither result nor error", R"({"jsonrpc":"2.0","id":"action-1"})", "{}"},
  };
  for (const AnswerCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MCPServerHarness harness;
    openForm(harness, "1");
    harness.send(testCase.answer);
    const auto result = harness.next();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(structuredContentOf(*result), testCase.seen);
  }
}

TEST(BrowserProgramMCPFormsTest, WhileAFormWaitsPingsAreAnsweredAtOnceAndEverythingElseWaitsForTheCall) {
  MCPServerHarness harness;
  openForm(harness, "1");
  harness.send(R"({"jsonrpc":"2.0","id":5,"method":"ping"})");
  EXPECT_EQ(harness.next(), R"({"id":5,"jsonrpc":"2.0","result":{}})");
  // None of these is the answer: another id, the id as a number... or null, a call, a ping without an id,
  // the cancellation of another call, a line that is no JSON.
  harness.send(R"({"jsonrpc":"2.0","id":"action-2","result":{}})");
  harness.send(R"({"jsonrpc":"2.0","id":1,"result":{}})");
  harness.send(R"({"jsonrpc":"2.0","id":null,"result":{}})");
  harness.send(callLine("2", "second"));
  harness.send(R"({"jsonrpc":"2.0","method":"ping"})");
  harness.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
  harness.send("not json");
  EXPECT_EQ(harness.next(std::chrono::milliseconds(100)), std::nullopt);
  harness.send(R"({"jsonrpc":"2.0","id":"action-1","result":{"action":"decline"}})");
  EXPECT_EQ(harness.next(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"result\":{\"action\":\"decline\"}}",)"
                            R"("type":"text"}],"isError":false,"structuredContent":{"result":{"action":"decline"}}}})");
  const std::string invalid = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";
  EXPECT_EQ(harness.next(), invalid);  // action-2
  EXPECT_EQ(harness.next(), invalid);  // id 1
  EXPECT_EQ(harness.next(), invalid);  // id null
  EXPECT_EQ(harness.next(), R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"\"second\"","type":"text"}],)"
                            R"("isError":false,"structuredContent":"second"}})");
  EXPECT_EQ(harness.next(), invalid);  // the ping without an id; the idle cancellation gets nothing
  EXPECT_EQ(harness.next(), R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
}

TEST(BrowserProgramMCPFormsTest, AFormNeedsTheClientsFormCapability) {
  MCPServerHarness harness;
  scriptOneForm(harness, "1");
  harness.startReady(false);
  harness.send(callLine("1", "form"));
  // No form request: the call's failure is the first and only line.
  EXPECT_EQ(harness.next(), R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"browserProgram.formElicitationUnsupported",)"
                            R"("type":"text"}],"isError":true,"structuredContent":)" +
                                *encodedData(BrowserProgramFailure::formElicitationUnsupported().evidenceJSON()) + "}}");
  EXPECT_FALSE(harness.server().supportsFormElicitation());
}

TEST(BrowserProgramMCPFormsTest, CancellationOrTheEndOfInputDuringAFormEndsTheCallWithoutAResponse) {
  {
    MCPServerHarness harness;
    openForm(harness, "\"c\"");
    harness.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"c"}})");
    harness.send(R"({"jsonrpc":"2.0","id":6,"method":"ping"})");
    EXPECT_EQ(harness.next(), R"({"id":6,"jsonrpc":"2.0","result":{}})");
    ASSERT_TRUE(harness.finish().has_value());
    EXPECT_FALSE(harness.server().shouldStop());
    EXPECT_EQ(harness.rest(), "");
  }
  {
    MCPServerHarness harness;
    openForm(harness, "1");
    ASSERT_TRUE(harness.finish().has_value());
    EXPECT_TRUE(harness.server().shouldStop());
    EXPECT_EQ(harness.rest(), "");
  }
}

}  // namespace
}  // namespace browser_provider
