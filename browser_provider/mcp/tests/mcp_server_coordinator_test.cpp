// The MCP server with the provider's own runner: programs run in worker processes through the real
// coordinator and call routing (the scripted stand-in worker, signed as the provider, and the scripted
// browser service), and a call that needs approval is put to the client as a form over the server's pipes.
#include <gtest/gtest.h>

#include <string>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/mcp/browser_program_coordinator_runner.hpp"
#include "browser_provider/mcp/testing/mcp_server_harness.hpp"
#include "browser_provider/runtime/coordinator/testing/observed_browser_service.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/build_paths.hpp"
#include "libs/code_identity/testing/signed_executable_package.hpp"

namespace browser_provider {
namespace {

// The stand-in worker's script, as the text of a JSON string: one navigation call, then the answer it
// got as the program's value.
constexpr std::string_view kNavigate = R"(call browser.page.navigate 4\nanswers 1\ncomplete-with-answers 1)";

class MCPServerCoordinatorTest : public ::testing::Test {
 protected:
  MCPServerCoordinatorTest() {
    service_->scripted.script.approvals.emplace(
        "browser.page.navigate",
        BrowserProgramActionApprovalRequest::makeNavigate(approval_testing::testTarget(), "https://example.test/next",
                                                          approval_testing::targetArguments(), "subcall-1")
            .value());
    harness_.startReady();
    harness_.send(mcp_testing::callLine("1", kNavigate));
  }

  // The form the call asked, answered with `result`; then the call's tool result.
  std::optional<std::string> answerForm(std::string_view result) {
    const auto form = decodeBrowserProgramJSON(harness_.next(std::chrono::seconds(30)).value_or("null"));
    EXPECT_TRUE(form.has_value() && form->findString("id") != nullptr);
    if (!form || form->findString("id") == nullptr) return std::nullopt;
    EXPECT_EQ(*form->find("params")->find("_meta")->findString("corvane_talvo_interaction_kind"), "browser_action");
    harness_.send(R"({"jsonrpc":"2.0","id":")" + *form->findString("id") + R"(","result":)" + std::string(result) + "}");
    return harness_.next(std::chrono::seconds(30));
  }

  wayfern::testing::SignedExecutablePackage package_{foundation::testing::buildPath("CT_STAND_IN_BROWSER_WORKER"),
                                                     "Contents/Helpers/corvane-talvo-browser-program-provider",
                                                     std::string(kBrowserProgramProviderSigningIdentifier)};
  std::shared_ptr<coordinator_testing::ObservedBrowserService> service_ = std::make_shared<coordinator_testing::ObservedBrowserService>();
  foundation::SystemClock clock_;
  BrowserProgramWorkerCoordinator coordinator_{
      BrowserProgramWorkerLaunch{package_.executablePath(), package_.identityCheck(), package_.blocking()}, service_,
      clock_};
  BrowserProgramCoordinatorRunner runner_{coordinator_};
  mcp_testing::MCPServerHarness harness_{&runner_};
};

TEST_F(MCPServerCoordinatorTest, AnApprovedCallIsExecutedAndItsAnswerReachesTheProgram) {
  const auto response = answerForm(R"({"action":"accept","content":{"confirmation":true}})");
  ASSERT_TRUE(response.has_value());
  const auto result = decodeBrowserProgramJSON(*response).value();
  EXPECT_EQ(*result.find("result")->find("isError"), foundation::Json(false)) << *response;
  // The worker received the executed call's value: the scripted service's echo of the method.
  EXPECT_NE(response->find(R"(\"method\":\"browser.page.navigate\")"), std::string::npos) << *response;
}

TEST_F(MCPServerCoordinatorTest, ADeclinedCallEndsTheProgramWithTheDeclineForTheModel) {
  const auto response = answerForm(R"({"action":"decline"})");
  ASSERT_TRUE(response.has_value());
  const auto result = decodeBrowserProgramJSON(*response).value();
  const foundation::Json& toolResult = *result.find("result");
  EXPECT_EQ(*toolResult.find("isError"), foundation::Json(true));
  EXPECT_EQ(*toolResult.find("content")->ifArray()->front().findString("text"), "browserProgram.actionApprovalDeclined");
  EXPECT_EQ(*toolResult.find("structuredContent")->find("decisionRequired"), foundation::Json(false));
  EXPECT_EQ(*encodedData(*toolResult.find("structuredContent")->find("availableNextSteps")), R"(["stopBrowserWorkflow"])");
}

}  // namespace
}  // namespace browser_provider
