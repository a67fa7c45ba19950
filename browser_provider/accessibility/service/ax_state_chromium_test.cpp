// The state read and the canonical token calls on a real browser: the state text in full, then unchanged,
// then the changed line alone under its kept index; the main-frame check; a staged capture of a page with a
// cross-site frame committed, and refused once the page gained a frame.
#include <gtest/gtest.h>

#include "browser_provider/accessibility/capture/testing/tab_facts_connection.hpp"
#include "browser_provider/accessibility/service/ax_call_arguments.hpp"
#include "browser_provider/accessibility/service/ax_state_call.hpp"
#include "browser_provider/accessibility/service/canonical_token_calls.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/prepared_sessions/frames/page_frame_tree.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using testing::failureReason;

std::string axEvidenceOf(const BrowserProgramFailure& failure) {
  return failure.kind() == BrowserProgramFailure::Case::pageSnapshotInvalid
             ? failure.payloadAs<SnapshotInvalidPayload>().evidence
             : failureReason(failure);
}

class AXStateChromium : public testing::LocatorFramePageBed {
 protected:
  std::string state(bool disableDiffing = false) {
    auto result = readAXState(*chromium_, clock_, {target(), disableDiffing}, invocation_, *services_.axRevisions);
    EXPECT_TRUE(result) << (result ? "" : result.error().code());
    if (!result) return "";
    EXPECT_EQ(*result->findString("status"), "succeeded");
    EXPECT_EQ(*result->find("decisionRequired"), Json(false));
    EXPECT_NE(result->find("uncertainty")->ifArray(), nullptr);
    return *result->findString("state");
  }
  BrowserAXScope scope() const { return axScopeOf(invocation_, target()); }

  // The index of the first line of `text` naming `name`.
  static std::int64_t indexOf(const std::string& text, const std::string& name) {
    const auto at = text.find("\"name\":\"" + name + "\"");
    EXPECT_NE(at, std::string::npos) << name << " in " << text;
    const auto open = text.rfind("\n[", at);
    return std::stoll(text.substr(open + 2));
  }

  BrowserProgramInvocationContext invocation_{
      "6a6a6a6a-0000-4000-8000-0000000axstate",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
  AccessibilityServices services_{std::make_shared<foundation::SystemClock>()};
};

TEST_F(AXStateChromium, FullThenUnchangedThenTheChangedLineUnderItsIndex) {
  openPage("ax_store_state.html");
  const std::string full = state();
  ASSERT_TRUE(full.starts_with("Accessibility state (main frame)\n")) << full;
  EXPECT_NE(full.find("\n[0] "), std::string::npos) << full;
  const std::int64_t save = indexOf(full, "Save");
  const std::int64_t more = indexOf(full, "More options");
  EXPECT_EQ(state(), "No accessibility-tree change.");
  EXPECT_TRUE(state(true).starts_with("Accessibility state (main frame)\n"));

  auto expand = services_.axRevisions->secondaryActionBinding(scope(), more, "Expand");
  ASSERT_TRUE(expand) << failureReason(expand.error());
  EXPECT_EQ(expand->role, "button");
  EXPECT_EQ(failureReason(services_.axRevisions->secondaryActionBinding(scope(), save, "Expand").error()),
            "AX-element-does-not-support-secondary-action-Expand");

  // A state change of one element (no text of the page changes): the difference holds its line alone.
  evaluateInPage("document.getElementById('more').setAttribute('aria-expanded', 'true'); true");
  const std::string changed = state();
  EXPECT_FALSE(changed.starts_with("Accessibility state")) << changed;
  EXPECT_EQ(indexOf("\n" + changed, "More options"), more) << changed;
  EXPECT_EQ(changed.find("\n"), std::string::npos) << changed;
  EXPECT_TRUE(services_.axRevisions->secondaryActionBinding(scope(), more, "Collapse"));
}

TEST_F(AXStateChromium, TheMainFrameCheckWantsTheSameDocument) {
  openPage("ax_store_state.html");
  auto live = run([](CorvaneZurireviDebuggerPageSession& s) { return fetchFrameTree(s); });
  ASSERT_TRUE(live);
  auto same = readAXStateMainFrame(*chromium_, clock_, target(), {live->frameID, live->loaderID, "https://moved/"});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->url, live->url);
  auto replaced = readAXStateMainFrame(*chromium_, clock_, target(), {live->frameID, "another-loader", live->url});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), BrowserProgramFailure::documentChanged());
}

TEST_F(AXStateChromium, AnInspectionThatAsksForADecisionIsAnsweredAsItCame) {
  openPage("page_inspect_siblings.html");
  auto result = readAXState(*chromium_, clock_, {target(), false}, invocation_, *services_.axRevisions);
  ASSERT_TRUE(result) << result.error().code();
  EXPECT_EQ(*result->find("decisionRequired"), Json(true));
  EXPECT_EQ(result->find("state"), nullptr);
  EXPECT_NE(result->find("revision"), nullptr);
  EXPECT_EQ(services_.axRevisions->revision(scope()), nullptr);
}

class AXCanonicalTokenChromium : public AXStateChromium {
 protected:
  // The extension's tab facts come from the test (the live road has the real ones).
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> stage() {
    const JsonObject facts{{"id", tabID_},
                           {"windowId", 1},
                           {"active", true},
                           {"title", "Accessibility capture"},
                           {"url", pages_->url(stand_ins::kFixtureSiteA, "/pages/ax_capture_top.html")}};
    testing::TabFactsConnection connection(*chromium_, [facts](std::size_t) { return BrowserProgramJSONValue(facts); });
    return stageCanonicalCapture(connection, services_, scope(), invocation_.invocationID());
  }
  std::expected<BrowserProgramJSONValue, BrowserProgramFailure> commit(const std::string& token) {
    return commitCanonicalCapture(*chromium_, services_, scope(), token);
  }
  // The identity key of a rendered node: tab, child target (none in the tab's own process), backend id.
  std::string identityOf(const Json& node) const {
    const std::string* targetID = node.findString("targetID");
    const std::string tab = std::to_string(tabID_);
    const Json& backendID = *node.find("backendDOMNodeID");
    const std::string backend =
        std::to_string(backendID.ifNumber() != nullptr ? static_cast<std::int64_t>(*backendID.ifNumber())
                                                       : integerValue(backendID).value_or(0));
    const std::string child = targetID == nullptr ? "" : *targetID;
    return std::to_string(tab.size()) + ":" + tab + "|" + std::to_string(child.size()) + ":" + child + "|" +
           std::to_string(backend.size()) + ":" + backend;
  }
};

TEST_F(AXCanonicalTokenChromium, StageCommitAndACommitAfterTheFramesChanged) {
  openPage("ax_capture_top.html");
  state();
  auto staged = stage();
  ASSERT_TRUE(staged) << axEvidenceOf(staged.error());
  const std::string token = *staged->findString("captureToken");
  EXPECT_TRUE(token.starts_with("ax-capture-"));
  const Json* topButton = nullptr;
  bool childTargetNode = false;
  for (const Json& node : *staged->find("capture")->find("nodes")->ifArray()) {
    if (node.findString("targetID") != nullptr) childTargetNode = true;
    const std::string* role = node.findString("role");
    const std::string* name = node.findString("name");
    if (role != nullptr && *role == "button" && name != nullptr && *name == "Top action") topButton = &node;
  }
  EXPECT_TRUE(childTargetNode) << "the cross-site frame's nodes name their target";
  ASSERT_NE(topButton, nullptr);
  const std::string documentKey = *staged->findString("documentKey");
  EXPECT_TRUE(documentKey.starts_with(R"({"frames":[[)")) << documentKey;
  EXPECT_NE(documentKey.find(R"("targetId":")"), std::string::npos) << "the cross-site frame's target: " << documentKey;
  EXPECT_TRUE(documentKey.ends_with(R"("target":)" + encodedData(target().jsonValue()).value() + "}")) << documentKey;

  auto committed = commit(token);
  ASSERT_TRUE(committed) << axEvidenceOf(committed.error());
  EXPECT_EQ(*committed, Json(foundation::JsonObject{{"committed", true}}));
  EXPECT_EQ(failureReason(services_.axRevisions->binding(scope(), 0).error()), "ax-index-missing-or-stale");
  EXPECT_EQ(failureReason(commit(token).error()), "canonical-AX-capture-token-missing-or-wrong-scope");
  auto bound = services_.canonicalAXRevisions->actionBinding(scope(), token, identityOf(*topButton), std::nullopt);
  ASSERT_TRUE(bound) << failureReason(bound.error());
  EXPECT_EQ(bound->role, "button");

  const std::string later = *stage()->findString("captureToken");
  evaluateInPage("document.body.appendChild(document.createElement('iframe')); true");
  auto refused = commit(later);
  ASSERT_FALSE(refused);
  EXPECT_EQ(axEvidenceOf(refused.error()), "live-frame-owner-set-changed");
  EXPECT_EQ(failureReason(commit(later).error()), "canonical-AX-capture-token-missing-or-wrong-scope");
  EXPECT_EQ(services_.canonicalAXRevisions->pendingCount(), 0u);
}

}  // namespace
}  // namespace browser_provider
