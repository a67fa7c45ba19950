#include "browser_provider/mcp/browser_program_form_requests.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "browser_provider/mcp/testing/mcp_server_harness.hpp"

namespace browser_provider {
namespace {

using mcp_testing::callLine;
using mcp_testing::MCPServerHarness;

BrowserProgramActionApprovalRequest navigationRequest() {
  return BrowserProgramActionApprovalRequest::makeNavigate(approval_testing::testTarget(), "https://example.test/next",
                                                           approval_testing::targetArguments(), "subcall-1")
      .value();
}

std::string outcomeName(BrowserProgramActionApprovalOutcome outcome) {
  switch (outcome) {
    case BrowserProgramActionApprovalOutcome::approved: return "approved";
    case BrowserProgramActionApprovalOutcome::declined: return "declined";
    case BrowserProgramActionApprovalOutcome::cancelled: return "cancelled";
  }
  return "?";
}

std::string outcomeName(const BrowserProgramFileResolutionOutcome& outcome) {
  if (std::holds_alternative<BrowserProgramFileResolutionOutcome::Declined>(outcome.value)) return "declined";
  if (std::holds_alternative<BrowserProgramFileResolutionOutcome::Cancelled>(outcome.value)) return "cancelled";
  return "accepted";
}

// The form request the server wrote: its id, after checking the rest against `params`.
std::string formIDOf(const std::optional<std::string>& line, const foundation::Json& params, std::string_view prefix) {
  EXPECT_TRUE(line.has_value());
  const auto request = decodeBrowserProgramJSON(line.value_or("null"));
  EXPECT_TRUE(request.has_value());
  const std::string* id = request->findString("id");
  EXPECT_NE(id, nullptr);
  if (id == nullptr) return "";
  EXPECT_TRUE(std::regex_match(*id, std::regex(std::string(prefix) + "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << *id;
  EXPECT_EQ(*request->findString("method"), "elicitation/create");
  EXPECT_TRUE(isEqual(*request->find("params"), params));
  return *id;
}

std::string answerLine(const std::string& id, std::string_view body) {
  return R"({"jsonrpc":"2.0","id":")" + id + R"(",)" + std::string(body) + "}";
}

std::string toolResultText(const std::optional<std::string>& line) {
  const auto response = decodeBrowserProgramJSON(line.value_or("null"));
  EXPECT_TRUE(response.has_value());
  return *response->find("result")->find("content")->ifArray()->front().findString("text");
}

TEST(BrowserProgramFormRequestsTest, ApprovalFormsHaveIdsOfTheirOwnAndTheirAnswersBecomeOutcomes) {
  MCPServerHarness harness;
  const BrowserProgramActionApprovalRequest request = navigationRequest();
  harness.runner.script = [&](std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers& handlers)
      -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
    foundation::JsonArray outcomes;
    for (int form = 0; form < 2; ++form) {
      auto outcome = handlers.requestActionApproval(request);
      if (!outcome) return std::unexpected(outcome.error());
      outcomes.emplace_back(outcomeName(*outcome));
    }
    return BrowserProgramRunResult{foundation::Json(std::move(outcomes)), {}};
  };
  harness.startReady();
  harness.send(callLine("1", "approve"));
  const std::string first = formIDOf(harness.next(), request.elicitationParams(), "action-");
  harness.send(answerLine(first, R"("result":{"action":"accept","content":{"confirmation":true}})"));
  const std::string second = formIDOf(harness.next(), request.elicitationParams(), "action-");
  EXPECT_NE(first, second);
  harness.send(answerLine(second, R"("result":{"action":"decline"})"));
  EXPECT_EQ(toolResultText(harness.next()), R"(["approved","declined"])");
}

TEST(BrowserProgramFormRequestsTest, AnErrorAnswerIsTheKindsResponseFailure) {
  struct ErrorCase {
    const char* name;
    std::string body;
  };
  const ErrorCase cases[] = {
      {"error", R"("error":{"code":-1,"message":"x"})"},
      {"no result", R"("other":1)"},
  };
  for (const ErrorCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MCPServerHarness harness;
    const BrowserProgramActionApprovalRequest request = navigationRequest();
    std::optional<BrowserProgramFailure> seen;
    harness.runner.script = [&](std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers& handlers)
        -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
      auto outcome = handlers.requestActionApproval(request);
      if (outcome) return BrowserProgramRunResult{foundation::Json(outcomeName(*outcome)), {}};
      seen = outcome.error();
      return std::unexpected(outcome.error());
    };
    harness.startReady();
    harness.send(callLine("1", "approve"));
    harness.send(answerLine(formIDOf(harness.next(), request.elicitationParams(), "action-"), testCase.body));
    EXPECT_EQ(toolResultText(harness.next()), "browserProgram.actionApprovalResponseInvalid");
    EXPECT_EQ(seen, BrowserProgramFailure::actionApprovalResponseInvalid("elicitation-json-rpc-error"));
  }
}

TEST(BrowserProgramFormRequestsTest, FileFormsAskUnderTheirOwnPrefixAndReadTheirAnswers) {
  struct FileCase {
    const char* name;
    std::string body;
    std::string result;
  };
  const FileCase cases[] = {
      {"declined", R"("result":{"action":"decline"})", "\"declined\""},
      {"cancelled", R"("result":{"action":"cancel","content":null})", "\"cancelled\""},
      {"error", R"("error":{"code":-32000,"message":"no"})", "browserProgram.fileResolutionResponseInvalid"},
      {"token not lower case", R"("result":{"action":"accept","content":{"authorizationToken":"A0000000-0000-4000-8000-000000000000"}})",
       "browserProgram.fileResolutionResponseInvalid"},
  };
  for (const FileCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MCPServerHarness harness;
    const BrowserProgramFileResolutionRequest request = upload_testing::resolutionRequest(false);
    harness.runner.script = [&](std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers& handlers)
        -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
      auto outcome = handlers.requestFileResolution(request);
      if (!outcome) return std::unexpected(outcome.error());
      return BrowserProgramRunResult{foundation::Json(outcomeName(*outcome)), {}};
    };
    harness.startReady();
    harness.send(callLine("1", "upload"));
    harness.send(answerLine(formIDOf(harness.next(), request.elicitationParams(), "file-"), testCase.body));
    EXPECT_EQ(toolResultText(harness.next()), testCase.result);
  }
}

TEST(BrowserProgramFormRequestsTest, SetupFormsAskUnderTheSetupsIdAndAnErrorKeepsItsCodeAndMessage) {
  const BrowserProgramConnectionSetupRequest request =
      setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::general, true);
  struct SetupCase {
    const char* name;
    std::string body;
    std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure> outcome;
  };
  const auto invalid = [](std::optional<std::int64_t> code, std::optional<std::string> message) {
    return std::unexpected(BrowserProgramFailure::browserSetupResponseInvalid("elicitation-json-rpc-error", code,
                                                                              std::move(message)));
  };
  const SetupCase cases[] = {
      {"completed", R"("result":{"action":"accept","content":{"preparationCompleted":true}})",
       BrowserProgramConnectionSetupOutcome{BrowserProgramConnectionSetupOutcome::Completed{}}},
      {"cancelled", R"("result":{"action":"cancel"})",
       BrowserProgramConnectionSetupOutcome{BrowserProgramConnectionSetupOutcome::Cancelled{}}},
      {"error with code and message", R"("error":{"code":-1,"message":"x"})", invalid(-1, "x")},
      {"error code too large, message not a text", R"("error":{"code":9223372036854775808,"message":1})",
       invalid(std::nullopt, std::nullopt)},
      {"neither result nor error", R"("other":{})", invalid(std::nullopt, std::nullopt)},
  };
  for (const SetupCase& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    MCPServerHarness harness;
    std::optional<std::expected<BrowserProgramConnectionSetupOutcome, BrowserProgramFailure>> seen;
    harness.runner.script = [&](std::string_view, const BrowserProgramToolCallContext&, const BrowserProgramRunHandlers& handlers)
        -> std::expected<BrowserProgramRunResult, BrowserProgramFailure> {
      seen = handlers.requestConnectionSetup(request);
      return BrowserProgramRunResult{foundation::Json(nullptr), {}};
    };
    harness.startReady();
    harness.send(callLine("1", "prepare"));
    const auto form = decodeBrowserProgramJSON(harness.next().value_or("null"));
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(*form->findString("id"), "browser-setup-" + request.setupID);
    EXPECT_TRUE(isEqual(*form->find("params"), request.elicitationParams()));
    harness.send(answerLine("browser-setup-" + request.setupID, testCase.body));
    EXPECT_TRUE(harness.next().has_value());
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, testCase.outcome);
  }
}

}  // namespace
}  // namespace browser_provider
