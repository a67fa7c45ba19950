// The stand-in MCP client against the real MCP server in a process of its own: what the agent runtime
// sends and receives over the server's standard input and output.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "browser_provider/mcp/browser_program_run_browser_tool.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/sanitizer_environment.hpp"

namespace browser_provider {
namespace {

using foundation::testing::buildPath;

struct ClientRun {
  std::string output;
  int status = -1;
};

// The stand-in client's run of `script` against `server` (by default the scripted server).
ClientRun runClient(std::string_view script,
                    const std::string& server = buildPath("CT_BROWSER_PROVIDER_SCRIPTED_MCP_SERVER")) {
  const foundation::testing::TemporaryDirectory directory;
  const auto scriptPath = directory.path() / "script.txt";
  foundation::testing::writeTestFile(scriptPath, script);
  auto client = platform::ChildProcess::spawn(
      buildPath("CT_STAND_IN_MCP_CLIENT"),
      // The client hands its environment on to the server, and the server to its workers: in sanitized
      // builds they read this process's sanitizer settings (its leak suppressions among them).
      {scriptPath.string(), server}, platform::withSanitizerEnvironment({"LANG=C.UTF-8"}));
  EXPECT_TRUE(client.has_value());
  if (!client) return {};
  client->closeStandardInput();
  ClientRun run;
  char buffer[4'096];
  for (::ssize_t count; (count = ::read(client->standardOutput(), buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(count));
  }
  const auto ended = client->waitForExit(std::chrono::seconds(60));
  if (ended && *ended) run.status = (*ended)->status;
  return run;
}

constexpr std::string_view kReady = "initialize forms 1\ninitialized\nread\n";
constexpr std::string_view kInitializeResultLine =
    R"(line {"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"protocolVersion":"2025-06-18",)"
    R"("serverInfo":{"name":"corvane_talvo_browser","title":"Corvane Talvo Browser","version":"1.0.0"}}})"
    "\n";

std::string result(std::string_view id, std::string_view value) {
  return "line {\"id\":" + std::string(id) + R"(,"jsonrpc":"2.0","result":{"content":[{"text":"\")" +
         std::string(value) + R"(\"","type":"text"}],"isError":false,"structuredContent":")" + std::string(value) +
         "\"}}\n";
}

std::string failureResult(std::string_view id, const BrowserProgramFailure& failure) {
  return "line {\"id\":" + std::string(id) + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")" + failure.code() +
         R"(","type":"text"}],"isError":true,"structuredContent":)" + encodedData(failure.evidenceJSON()).value() +
         "}}\n";
}

// The output with every approval form's fresh id written "action-ID".
std::string withFormIDsNamed(const std::string& output) {
  static const std::regex kFormID("action-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return std::regex_replace(output, kFormID, "action-ID");
}

std::string toolList(std::string_view id) {
  const foundation::Json list = foundation::JsonObject{
      {"id", decodeBrowserProgramJSON(id).value()},
      {"jsonrpc", "2.0"},
      {"result", foundation::JsonObject{{"tools", foundation::JsonArray{runBrowserToolDefinition()}}}}};
  return "line " + encodedData(list).value() + "\n";
}

struct ScriptCase {
  const char* name;
  std::string script;  // after initializing with forms
  std::string output;  // after the initialize result
};

// Each script against `server`: a normal end, and exactly the output (form ids named).
void expectScripts(std::span<const ScriptCase> cases, const std::string& server) {
  for (const ScriptCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ClientRun run = runClient(std::string(kReady) + testCase.script, server);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(withFormIDsNamed(run.output), std::string(kInitializeResultLine) + testCase.output);
  }
}

TEST(BrowserProgramMCPClientProgramTest, ScriptedClientDrivesTheServerOverItsPipes) {
  const ScriptCase cases[] = {
      {"lifecycle ends with the input", "list 2\nread\nclose\nend\n", toolList("2") + "exit 0\n"},
      {"an accepted approval, a ping answered while it waits", "call 2 approve\nform\nping-during-form 5\nanswer accept\nread\nclose\nend\n",
       "form browser_action action-ID\npong 5\n" + result("2", "approved") + "exit 0\n"},
      {"a declined approval", "call 2 approve\nform\nanswer decline\nread\nclose\nend\n",
       "form browser_action action-ID\n" + result("2", "not approved") + "exit 0\n"},
      {"an error answer", "call 2 approve\nform\nanswer error\nread\nclose\nend\n",
       "form browser_action action-ID\n" +
           failureResult("2", BrowserProgramFailure::actionApprovalResponseInvalid("elicitation-json-rpc-error")) +
           "exit 0\n"},
      {"a malformed answer", "call 2 approve\nform\nanswer malformed\nread\nclose\nend\n",
       "form browser_action action-ID\n" +
           failureResult("2", BrowserProgramFailure::actionApprovalResponseInvalid("elicitation-action-invalid")) +
           "exit 0\n"},
      {"a cancelled call gets no response; the ping after it does", "call 3 loop\ncancel 3\nping 4\nread\nclose\nend\n",
       "line {\"id\":4,\"jsonrpc\":\"2.0\",\"result\":{}}\nexit 0\n"},
      {"the input closed while a form waits: no response, a normal end", "call 2 approve\nform\nclose\nend\n",
       "form browser_action action-ID\nexit 0\n"},
  };
  expectScripts(cases, buildPath("CT_BROWSER_PROVIDER_SCRIPTED_MCP_SERVER"));
}

TEST(BrowserProgramMCPClientProgramTest, AClientWithoutFormsGetsNoFormAndTheCallFails) {
  for (const std::string_view capability : {"no-form", "no-elicitation"}) {
    SCOPED_TRACE(std::string(capability));
    const ClientRun run = runClient("initialize " + std::string(capability) +
                                    " 1\ninitialized\nread\ncall 2 approve\nread\nclose\nend\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, std::string(kInitializeResultLine) +
                              failureResult("2", BrowserProgramFailure::formElicitationUnsupported()) + "exit 0\n");
  }
}

// The staged provider itself, its programs in real workers.
TEST(BrowserProgramMCPClientProgramTest, ScriptedClientDrivesTheStagedProvider) {
  const ScriptCase cases[] = {
      {"a pure program", "call 3 return 1 + 1\nread\nclose\nend\n",
       R"(line {"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"2","type":"text"}],"isError":false,)"
       R"("structuredContent":2}})"
       "\nexit 0\n"},
      {"a cancelled endless program gets no response; the ping after it does",
       "call 4 while (true) {}\ncancel 4\nping 5\nread\nclose\nend\n",
       "line {\"id\":5,\"jsonrpc\":\"2.0\",\"result\":{}}\nexit 0\n"},
      {"the input closed while a program waits: no response, a normal end",
       "call 6 await new Promise(() => {})\nclose\nend\n", "exit 0\n"},
  };
  expectScripts(cases, buildPath("CT_STAGED_BROWSER_PROGRAM_PROVIDER"));
}

// The provider's entry around a scripted browser service whose clicks need approval: a ping is answered
// while the form waits, and a decline ends the program with it.
TEST(BrowserProgramMCPClientProgramTest, ScriptedClientAnswersTheProvidersApprovalForm) {
  const std::string click =
      R"(return await browser.page.click({target: {browserInstanceId: "instance-1", connectionId: "connection-1", )"
      R"(tabId: 7}, ref: "e12"}))";
  const ClientRun run = runClient(std::string(kReady) + "call 9 " + click +
                                      "\nform\nping-during-form 5\nanswer decline\nread\nclose\nend\n",
                                  buildPath("CT_SCRIPTED_BROWSER_PROGRAM_PROVIDER"));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string output = withFormIDsNamed(run.output);
  const std::string expectedStart = std::string(kInitializeResultLine) + "form browser_action action-ID\npong 5\n" +
                                    R"(line {"id":9,"jsonrpc":"2.0","result":{"content":[{"text":)"
                                    R"("browserProgram.actionApprovalDeclined","type":"text"}],"isError":true,)";
  EXPECT_TRUE(output.starts_with(expectedStart)) << output;
  EXPECT_TRUE(output.ends_with("}}}\nexit 0\n")) << output;
}

}  // namespace
}  // namespace browser_provider
