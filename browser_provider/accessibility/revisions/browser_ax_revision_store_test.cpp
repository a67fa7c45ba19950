// The index store over real page snapshots of one tool call: stable indices within a document, full and
// difference texts, scopes, lookups and the refusals that leave the store as it was.
#include "browser_provider/accessibility/revisions/browser_ax_revision_store.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using page_state_testing::newInvocationContext;
using page_state_testing::pageTab;
using page_state_testing::revisionCandidate;

// One inspection of a tab: its snapshot id and the element references, by identity, it handed out.
struct AXStateInspection {
  std::string snapshotID;
  std::map<std::string, std::string> references;
};

AXStateInspection inspectForAXState(BrowserProgramInvocationContext& invocation, const BrowserPageTarget& target,
                                    const std::string& loaderID, const std::vector<std::string>& identities,
                                    const std::vector<std::string>& withoutDOMNode = {}) {
  std::vector<BrowserPageRevisionCandidate> candidates;
  for (const auto& identity : identities) candidates.push_back(revisionCandidate(identity));
  for (const auto& identity : withoutDOMNode) candidates.push_back(revisionCandidate(identity, "", 0, false));
  auto projection =
      invocation.registerPageSnapshot(target, "frame-1", loaderID, "https://site.test/", std::move(candidates), true);
  EXPECT_TRUE(projection.has_value());
  AXStateInspection inspection{projection->snapshotID, {}};
  for (const auto& element : projection->elements) {
    inspection.references[*element.findString("name")] = *element.findString("elementRef");
  }
  return inspection;
}

// An element object of the inspection result, with the members the store drops from its line.
Json axStateElement(const AXStateInspection& inspection, const std::string& identity, JsonObject members) {
  members["elementRef"] = inspection.references.at(identity);
  members["bounds"] = JsonObject{{"x", 1}, {"y", 2}};
  return Json(std::move(members));
}

Json axStateCapture(const AXStateInspection& inspection, JsonArray elements) {
  return Json(JsonObject{{"snapshotId", inspection.snapshotID}, {"elements", std::move(elements)}});
}

struct AXStateMainFrameReads {
  std::optional<BrowserPageMainFrame> live;  // none: the tab still shows the expected document
  int count = 0;
  BrowserAXMainFrameCheck check() {
    return [this](const BrowserPageMainFrame& expected) -> std::expected<BrowserPageMainFrame, BrowserProgramFailure> {
      ++count;
      const BrowserPageMainFrame current = live.value_or(expected);
      if (current.frameID != expected.frameID || current.loaderID != expected.loaderID) {
        return std::unexpected(BrowserProgramFailure::documentChanged());
      }
      return current;
    };
  }
};

std::string axIndexStaleReason(const std::expected<BrowserPageActionElementBinding, BrowserProgramFailure>& lookup) {
  if (lookup) return "resolved";
  EXPECT_EQ(lookup.error().code(), "browserProgram.stalePageReference");
  return lookup.error().payloadAs<std::string>();
}

class AXRevisionStoreTest : public ::testing::Test {
 protected:
  std::string record(const BrowserPageTarget& target, const Json& state, bool disableDiffing = false) {
    auto text = store.recordState(target, state, disableDiffing, *invocation, frames.check());
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().code());
    return text.value_or("");
  }
  BrowserAXScope scope(const BrowserPageTarget& target) {
    return {invocation->toolCallContext().browserSessionID.rawValue(), target};
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation = newInvocationContext();
  BrowserAXRevisionStore store;
  AXStateMainFrameReads frames;
  BrowserPageTarget tab = pageTab(7);
};

TEST_F(AXRevisionStoreTest, FirstStateIsFullThenUnchangedWithStableIndices) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"save", "more"});
  const Json state = axStateCapture(
      first, {axStateElement(first, "save", {{"role", "button"}, {"name", "Save/All"}}),
              axStateElement(first, "more",
                             {{"role", "button"}, {"name", "More"}, {"states", JsonArray{Json("collapsed")}}})});
  EXPECT_EQ(record(tab, state),
            "Accessibility state (main frame)\n"
            R"([0] {"name":"Save/All","role":"button"})"
            "\n"
            R"([1] {"name":"More","role":"button","states":["collapsed"]})");
  EXPECT_EQ(record(tab, state), "No accessibility-tree change.");
  EXPECT_TRUE(record(tab, state, true).starts_with("Accessibility state (main frame)\n[0] "));
  EXPECT_EQ(store.nextIndex(), 2);
  EXPECT_EQ(frames.count, 3);

  auto bound = store.binding(scope(tab), 1);
  ASSERT_TRUE(bound.has_value());
  EXPECT_TRUE(bound->snapshotID.starts_with("ax-revision-"));
  EXPECT_EQ(bound->elementReference, "ax-element-1");
  EXPECT_EQ(bound->accessibilityNodeID, "ax-more");
  EXPECT_EQ(bound->mainFrame, (BrowserPageMainFrame{"frame-1", "loader-1", "https://site.test/"}));
  EXPECT_FALSE(bound->frameScope.has_value());
}

TEST_F(AXRevisionStoreTest, DifferenceShowsRemovalsAndChangedLinesOnly) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"a", "b", "c"});
  record(tab, axStateCapture(first, {axStateElement(first, "a", {{"role", "textbox"}, {"name", "A"}}),
                                     axStateElement(first, "b", {{"role", "button"}, {"name", "B"}}),
                                     axStateElement(first, "c", {{"role", "button"}, {"name", "C"}})}));
  const auto second = inspectForAXState(*invocation, tab, "loader-1", {"a", "c", "d"});
  EXPECT_EQ(
      record(tab,
             axStateCapture(
                 second, {axStateElement(second, "a", {{"role", "textbox"}, {"name", "A"}, {"valuePreview", "typed"}}),
                          axStateElement(second, "c", {{"role", "button"}, {"name", "C"}}),
                          axStateElement(second, "d", {{"role", "link"}, {"name", "D"}})})),
      "Removed [1]\n"
      R"([0] {"name":"A","role":"textbox","valuePreview":"typed"})"
      "\n"
      R"([3] {"name":"D","role":"link"})");
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(tab), 1)), "ax-index-missing-or-stale");
  EXPECT_EQ(store.binding(scope(tab), 2)->accessibilityNodeID, "ax-c");
}

TEST_F(AXRevisionStoreTest, PassiveElementsAndIgnoredEntries) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"go"}, {"heading"});
  JsonObject noRole{{"name", "go"}};
  const JsonArray elements{Json(7), Json(JsonObject{{"elementRef", 3}}),
                           axStateElement(first, "heading", {{"name", "Title \"x\""}}),
                           axStateElement(first, "go", std::move(noRole))};
  EXPECT_EQ(record(tab, axStateCapture(first, elements)),
            "Accessibility state (main frame)\n"
            R"(element "Title \"x\"")"
            "\n"
            R"([0] {"name":"go"})");
  // A change among the passive lines makes the text full again; the index stays.
  const auto second = inspectForAXState(*invocation, tab, "loader-1", {"go"}, {"heading"});
  EXPECT_EQ(record(tab, axStateCapture(second, {axStateElement(second, "heading", {{"role", "heading"}}),
                                                axStateElement(second, "go", {{"name", "go"}})})),
            "Accessibility state (main frame)\n"
            R"(heading "")"
            "\n"
            R"([0] {"name":"go"})");
  // No elements against a previous revision without passive lines: one removal per index.
  const auto third = inspectForAXState(*invocation, tab, "loader-1", {"go"});
  record(tab, axStateCapture(third, {axStateElement(third, "go", {{"name", "go"}})}));
  EXPECT_EQ(record(tab, axStateCapture(third, {})), "Removed [0]");
}

TEST_F(AXRevisionStoreTest, ScopesDocumentsAndTheSharedCounter) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"a"});
  record(tab, axStateCapture(first, {axStateElement(first, "a", {{"role", "button"}})}));
  const BrowserPageTarget otherTab = pageTab(8);
  const auto other = inspectForAXState(*invocation, otherTab, "loader-9", {"a"});
  EXPECT_EQ(record(otherTab, axStateCapture(other, {axStateElement(other, "a", {{"role", "button"}})})),
            "Accessibility state (main frame)\n"
            R"([1] {"role":"button"})");
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(otherTab), 0)), "ax-index-missing-or-stale");
  EXPECT_EQ(axIndexStaleReason(store.binding({"another-session", tab}, 0)), "ax-index-missing-or-stale");

  // A new document: full text, fresh indices; the old index resolves until then and not after.
  const auto navigated = inspectForAXState(*invocation, tab, "loader-2", {"a"});
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(tab), 0)), "resolved");
  EXPECT_EQ(record(tab, axStateCapture(navigated, {axStateElement(navigated, "a", {{"role", "button"}})})),
            "Accessibility state (main frame)\n"
            R"([2] {"role":"button"})");
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(tab), 0)), "ax-index-missing-or-stale");

  store.forgetScope(scope(tab));
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(tab), 2)), "ax-index-missing-or-stale");
  store.discardTarget(otherTab);
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(otherTab), 1)), "ax-index-missing-or-stale");
}

TEST_F(AXRevisionStoreTest, RefusalsLeaveTheStoreAsItWas) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"a"});
  const Json state = axStateCapture(first, {axStateElement(first, "a", {{"role", "button"}})});
  for (const Json& malformed : {Json(JsonObject{}), Json(JsonObject{{"snapshotId", first.snapshotID}}),
                                Json(JsonObject{{"snapshotId", 1}, {"elements", JsonArray{}}}), Json("x")}) {
    auto refused = store.recordState(tab, malformed, false, *invocation, frames.check());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), BrowserProgramFailure::workerProtocolViolation("AX capture missing snapshot"));
  }
  frames.live = BrowserPageMainFrame{"frame-1", "loader-2", "https://site.test/"};
  auto changed = store.recordState(tab, state, false, *invocation, frames.check());
  ASSERT_FALSE(changed.has_value());
  EXPECT_EQ(changed.error(), BrowserProgramFailure::documentChanged());
  EXPECT_EQ(store.revision(scope(tab)), nullptr);
  EXPECT_EQ(store.nextIndex(), 0);

  // A URL change within the document passes and becomes the revision's frame.
  frames.live = BrowserPageMainFrame{"frame-1", "loader-1", "https://site.test/#moved"};
  record(tab, state);
  EXPECT_EQ(store.binding(scope(tab), 0)->mainFrame.url, "https://site.test/#moved");

  store.setNextIndexForTesting(std::numeric_limits<std::int64_t>::max());
  const auto second = inspectForAXState(*invocation, tab, "loader-1", {"b"});
  auto overflow = store.recordState(tab, axStateCapture(second, {axStateElement(second, "b", {{"role", "button"}})}),
                                    false, *invocation, frames.check());
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error(), BrowserProgramFailure::workerProtocolViolation("AX index integer overflow"));
  EXPECT_EQ(store.binding(scope(tab), 0)->accessibilityNodeID, "ax-a");
  auto single = store.registerSingleBinding(scope(tab), *store.binding(scope(tab), 0), {}, Json());
  ASSERT_FALSE(single.has_value());
  EXPECT_EQ(single.error(), BrowserProgramFailure::workerProtocolViolation("AX internal index overflow"));
}

TEST_F(AXRevisionStoreTest, SecondaryActionAndValueSettingLookups) {
  const auto first = inspectForAXState(*invocation, tab, "loader-1", {"menu", "field", "plain"});
  record(tab, axStateCapture(
                  first, {axStateElement(first, "menu", {{"role", "button"}, {"states", JsonArray{Json("collapsed")}}}),
                          axStateElement(first, "field",
                                         {{"role", "textbox"},
                                          {"valueEligibility", JsonObject{{"role", "textbox"}, {"settable", true}}}}),
                          axStateElement(first, "plain", {{"role", "button"}})}));
  EXPECT_EQ(axIndexStaleReason(store.secondaryActionBinding(scope(tab), 0, "Expand")), "resolved");
  EXPECT_EQ(axIndexStaleReason(store.secondaryActionBinding(scope(tab), 0, "expand")),
            "AX-element-does-not-support-secondary-action-expand");
  EXPECT_EQ(axIndexStaleReason(store.secondaryActionBinding(scope(tab), 0, "Collapse")),
            "AX-element-does-not-support-secondary-action-Collapse");
  EXPECT_EQ(axIndexStaleReason(store.secondaryActionBinding(scope(tab), 9, "Expand")), "ax-index-missing-or-stale");
  EXPECT_EQ(axIndexStaleReason(store.valueSettingBinding(scope(tab), 1)), "resolved");
  EXPECT_NE(axIndexStaleReason(store.valueSettingBinding(scope(tab), 2)), "resolved");

  auto index = store.registerSingleBinding(scope(tab), *store.binding(scope(tab), 1), {"Expand"}, Json());
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(*index, 3);
  EXPECT_EQ(axIndexStaleReason(store.binding(scope(tab), 1)), "ax-index-missing-or-stale");
  EXPECT_EQ(axIndexStaleReason(store.secondaryActionBinding(scope(tab), 3, "Expand")), "resolved");
}

}  // namespace
}  // namespace browser_provider
