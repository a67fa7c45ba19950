#include "browser_provider/approvals/action_approval/browser_program_action_approval_request.hpp"

#include <gtest/gtest.h>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"

namespace browser_provider {
namespace {

using namespace approval_testing;

BrowserProgramActionApprovalRequest reloadRequest() {
  return BrowserProgramActionApprovalRequest::makeReload(testTarget(), testDocument(), targetArguments(), "call-1")
      .value();
}

TEST(ActionApprovalRequest, ConfirmationTitleNamesTheAction) {
  struct Case {
    const char* title;
    std::vector<const char*> methods;
  };
  const Case cases[] = {
      {"Allow going back?", {"browser.page.back"}},
      {"Allow going forward?", {"browser.page.forward"}},
      {"Allow page reload?", {"browser.page.reload"}},
      {"Allow element click?", {"browser.page.click", "browser.locator.click"}},
      {"Allow element double-click?", {"browser.locator.dblclick"}},
      {"Allow media download?", {"browser.locator.downloadMedia"}},
      {"Allow page scroll?", {"browser.page.scroll"}},
      {"Allow key press?", {"browser.page.press", "browser.locator.press"}},
      {"Allow field value replacement?", {"browser.page.fill", "browser.locator.fill"}},
      {"Allow text input?", {"browser.locator.type", "browser.page.typeText"}},
      {"Allow selection change?", {"browser.page.select", "browser.locator.selectOption"}},
      {"Allow checked state change?", {"browser.locator.setChecked"}},
      {"Allow dialog response?", {"browser.dialog.respond"}},
      {"Allow navigation?", {"browser.page.navigate"}},
      // The pointer actions are never asked under another action's title.
      {"Allow pointer move?", {"browser.page.move"}},
      {"Allow scroll at a point?", {"browser.page.scrollPoint"}},
      {"Allow click at a point?", {"browser.page.clickPoint"}},
      {"Allow double-click at a point?", {"browser.page.doubleClickPoint"}},
      {"Allow drag?", {"browser.page.dragPath"}},
  };
  for (const auto& c : cases) {
    for (const char* method : c.methods) {
      auto request = reloadRequest();
      request.method = method;
      EXPECT_EQ(request.confirmationTitle(), c.title) << method;
    }
  }
}

TEST(ActionApprovalRequestDeathTest, AMethodWithoutATitleStopsADebugBuild) {
  auto request = reloadRequest();
  request.method = "browser.page.axClick";
  EXPECT_DEBUG_DEATH(request.confirmationTitle(), "without a confirmation title");
}

TEST(ActionApprovalRequest, ElicitationParamsAskOneBooleanConfirmation) {
  const auto request = reloadRequest();
  EXPECT_EQ(request.elicitationParams(), json(R"({
    "mode": "form",
    "message": "Corvane Talvo will reload the selected Chrome tab.\n\nCurrent URL: https://example.test/two",
    "requestedSchema": {
      "type": "object",
      "properties": {"confirmation": {"type": "boolean", "title": "Allow page reload?", "default": false}},
      "required": ["confirmation"]
    },
    "_meta": {
      "corvane_talvo_interaction_kind": "browser_action",
      "schema_version": 1,
      "operation": "browser.page.reload",
      "presentation": {"current_url": "https://example.test/two"}
    }
  })"));
}

TEST(ActionApprovalRequest, DecodesTheAnswerOrSaysWhatIsWrongWithIt) {
  using Outcome = BrowserProgramActionApprovalOutcome;
  struct Case {
    const char* result;
    std::optional<Outcome> outcome;
    const char* evidence;
  };
  const Case cases[] = {
      {R"({"action": "accept", "content": {"confirmation": true}})", Outcome::approved, ""},
      {R"({"action": "accept", "content": {"confirmation": false}})", Outcome::declined, ""},
      {R"({"action": "decline"})", Outcome::declined, ""},
      {R"({"action": "decline", "content": null})", Outcome::declined, ""},
      {R"({"action": "cancel"})", Outcome::cancelled, ""},
      {R"({"action": "cancel", "content": null, "_meta": {}})", Outcome::cancelled, ""},
      {R"({})", std::nullopt, "elicitation-result-invalid"},
      {R"({"content": {"confirmation": true}})", std::nullopt, "elicitation-result-invalid"},
      {R"({"action": 1})", std::nullopt, "elicitation-result-invalid"},
      {R"(["accept"])", std::nullopt, "elicitation-result-invalid"},
      {R"(null)", std::nullopt, "elicitation-result-invalid"},
      {R"({"action": "accept"})", std::nullopt, "elicitation-accepted-content-invalid"},
      {R"({"action": "accept", "content": null})", std::nullopt, "elicitation-accepted-content-invalid"},
      {R"({"action": "accept", "content": {}})", std::nullopt, "elicitation-accepted-content-invalid"},
      {R"({"action": "accept", "content": {"confirmation": true, "note": "x"}})", std::nullopt,
       "elicitation-accepted-content-invalid"},
      {R"({"action": "accept", "content": {"confirmation": "true"}})", std::nullopt,
       "elicitation-accepted-content-invalid"},
      {R"({"action": "accept", "content": {"confirmation": 1}})", std::nullopt, "elicitation-accepted-content-invalid"},
      {R"({"action": "decline", "content": {}})", std::nullopt, "elicitation-nonaccept-content-present"},
      {R"({"action": "cancel", "content": false})", std::nullopt, "elicitation-nonaccept-content-present"},
      {R"({"action": "decline", "content": ""})", std::nullopt, "elicitation-nonaccept-content-present"},
      {R"({"action": "cancel", "content": []})", std::nullopt, "elicitation-nonaccept-content-present"},
      {R"({"action": "decline", "content": 0})", std::nullopt, "elicitation-nonaccept-content-present"},
      {R"({"action": "ACCEPT", "content": {"confirmation": true}})", std::nullopt, "elicitation-action-invalid"},
      {R"({"action": "dismiss", "content": {}})", std::nullopt, "elicitation-action-invalid"},
      {R"({"action": ""})", std::nullopt, "elicitation-action-invalid"},
  };
  for (const auto& c : cases) {
    const auto decoded = BrowserProgramActionApprovalRequest::decodeElicitationResult(json(c.result));
    if (c.outcome) {
      ASSERT_TRUE(decoded.has_value()) << c.result;
      EXPECT_EQ(*decoded, *c.outcome) << c.result;
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.result;
      EXPECT_EQ(decoded.error(), BrowserProgramFailure::actionApprovalResponseInvalid(c.evidence)) << c.result;
    }
  }
}

TEST(ActionApprovalRequest, EveryFieldTakesPartInEquality) {
  const auto approved = reloadRequest();
  EXPECT_EQ(approved, reloadRequest());
  struct Case {
    const char* name;
    void (*change)(BrowserProgramActionApprovalRequest&);
  };
  const Case cases[] = {
      {"method", [](auto& r) { r.method = "browser.page.navigate"; }},
      {"call", [](auto& r) { r.programSubcallID = "call-2"; }},
      {"tab", [](auto& r) { r.target.tabID = 8; }},
      {"binding absent", [](auto& r) { r.binding = {}; }},
      {"binding's document", [](auto& r) {
         r.binding = std::make_shared<const BrowserPageMainFrame>(testDocument("loader-2"));
       }},
      {"requires confirmation", [](auto& r) { r.requiresConfirmation = true; }},
      {"digest", [](auto& r) { r.operationDigest[0] = r.operationDigest[0] == '0' ? '1' : '0'; }},
      {"message", [](auto& r) { r.message += " "; }},
      {"presentation", [](auto& r) { r.presentation = json(R"({"current_url": "https://example.test/one"})"); }},
  };
  for (const auto& c : cases) {
    auto changed = reloadRequest();
    c.change(changed);
    EXPECT_NE(approved, changed) << c.name;
  }
}

TEST(ActionApprovalRequest, TheDigestDependsOnTheArgumentsNotOnTheOrderTheirMembersCameIn) {
  const auto digestOf = [](const char* arguments) {
    return BrowserProgramActionApprovalRequest::makeReload(testTarget(), testDocument(), json(arguments), "call-1")
        ->operationDigest;
  };
  const auto approved = digestOf(R"({"target": {"tabId": 7, "browserInstanceId": "b", "connectionId": "c"}, "x": 1})");
  EXPECT_EQ(approved, digestOf(R"({"x": 1, "target": {"connectionId": "c", "browserInstanceId": "b", "tabId": 7}})"));
  EXPECT_NE(approved, digestOf(R"({"x": 2, "target": {"connectionId": "c", "browserInstanceId": "b", "tabId": 7}})"));
  // The same quantity written as a number is another argument.
  EXPECT_NE(approved, digestOf(R"({"x": 1.0, "target": {"connectionId": "c", "browserInstanceId": "b", "tabId": 7}})"));
}

TEST(ActionApprovalRequest, CanonicallyEquivalentTextsAreEqual) {
  auto composed = reloadRequest();
  auto decomposed = reloadRequest();
  composed.message += " caf\u00E9";
  decomposed.message += " cafe\u0301";
  composed.presentation = json(R"({"current_url": "caf\u00e9"})");
  decomposed.presentation = json(R"({"current_url": "cafe\u0301"})");
  EXPECT_EQ(composed, decomposed);

  // The digest hashes the bytes the program sent: canonically equivalent arguments are two operations.
  const auto reloadWith = [](const char* arguments) {
    return *BrowserProgramActionApprovalRequest::makeReload(testTarget(), testDocument(), json(arguments), "call-1");
  };
  EXPECT_NE(reloadWith(R"({"note": "caf\u00e9"})"), reloadWith(R"({"note": "cafe\u0301"})"));
}

}  // namespace
}  // namespace browser_provider
