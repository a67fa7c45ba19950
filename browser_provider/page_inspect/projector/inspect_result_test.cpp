// The inspection result's members, its truncation report, and the transport budget's fit: exactly at the
// budget the result is whole, one byte over the last element goes, and halving finds the same prefix as
// dropping one element per pass.
#include <gtest/gtest.h>

#include "browser_provider/page_inspect/projector/corvane_zurirevi_page_snapshot_projector.hpp"
#include "browser_provider/page_state/page_revision_difference.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Projector = CorvaneZurireviPageSnapshotProjector;
using Reason = PageInspectTruncationReason;

const BrowserPageTarget kTarget{"instance", "connection", 7};

PageInspectNode inspectNode(std::string id, std::string name, std::vector<std::string> states = {}) {
  PageInspectNode made;
  made.reference = {id, std::nullopt, "button", name};
  made.role = "button";
  made.name = std::move(name);
  made.states = std::move(states);
  made.valueEligibility = testJSON(R"({"role": "button", "settable": false})");
  return made;
}

// The result as the budget measures it: placeholder identifiers, a first full capture.
std::int64_t provisionalSize(const std::vector<PageInspectNode>& nodes, const std::string& title,
                             const PageInspectTruncation& truncation) {
  BrowserPageRevisionProjection projection{"snapshot-00000000-0000-0000-0000-000000000000",
                                           std::nullopt,
                                           BrowserPageRevisionProjectionMode::full,
                                           BrowserPageFullReason::initialCapture,
                                           {},
                                           {}};
  for (const auto& each : nodes) {
    projection.elements.push_back(
        elementObject(Projector::semanticObject(each), "element-00000000-0000-0000-0000-000000000000"));
  }
  return *Projector::encodedResultBytes(
      Projector::resultJSON(kTarget, projection, "https://a.test/", title, 3, nodes, truncation));
}

TEST(PageInspectResult, WritesTheTwelveMembersAndTheTruncationReport) {
  BrowserPageRevisionProjection projection{"snapshot-1", std::nullopt, BrowserPageRevisionProjectionMode::full,
                                           BrowserPageFullReason::initialCapture, {}, {}};
  const std::vector nodes{inspectNode("1", "OK", {"focusable"})};
  const auto plain =
      Projector::resultJSON(kTarget, projection, "https://site-a.test/", "Title", 4, nodes, PageInspectTruncation{});
  EXPECT_EQ(Json(plain), testJSON(R"({"status": "succeeded",
      "target": {"browserInstanceId": "instance", "connectionId": "connection", "tabId": 7},
      "snapshotId": "snapshot-1",
      "revision": {"projection": "full", "baseSnapshotId": null, "fullReason": "initialCapture",
                   "currentElementCount": 1, "returnedElementCount": 0, "maximumDifferenceLines": 302,
                   "minimumDifferenceSavingsCharacters": 4000},
      "document": {"url": "https://site-a.test/", "title": "Title", "boundsCoordinateSpace": "documentCSSPixels"},
      "elements": [], "removedElementRefs": [], "contentTrust": "untrustedBrowserContent", "truncation": null,
      "uncertainty": [], "availableNextSteps": [], "decisionRequired": false})"));

  // Both reasons in case order whatever the order they arose in; 20 + 5 + 6 + 2 + 9 text bytes.
  PageInspectTruncation both;
  both.reasons.insert(Reason::transportByteLimit);
  both.reasons.insert(Reason::siblingElementLimit);
  const auto partial = Projector::resultJSON(kTarget, projection, "https://site-a.test/", "Title", 9, nodes, both);
  EXPECT_EQ(*partial.at("status").ifString(), "partial");
  EXPECT_EQ(partial.at("decisionRequired"), Json(true));
  EXPECT_EQ(partial.at("uncertainty"),
            testJSON(R"(["pageInspectSiblingElementLimit", "pageInspectTransportByteLimit"])"));
  EXPECT_EQ(Json(partial.at("truncation")), testJSON(R"({"reasons": ["siblingElementLimit", "transportByteLimit"],
      "sourceNodeCount": 9, "emittedElementCount": 1, "emittedTextBytes": 42, "maximumSiblingElements": 500,
      "maximumTransportBytes": 917504})"));

  EXPECT_EQ(Json(Projector::semanticObject(nodes[0])), testJSON(R"({"role": "button", "name": "OK",
      "valuePreview": null, "states": ["focusable"], "bounds": null,
      "valueEligibility": {"role": "button", "settable": false}})"));
  auto boxed = nodes[0];
  boxed.bounds = PageInspectBounds{1.5, 2, 3, 4};
  boxed.valuePreview = "v";
  EXPECT_EQ(Json(Projector::semanticObject(boxed).at("bounds")),
            testJSON(R"({"x": 1.5, "y": 2.0, "width": 3.0, "height": 4.0})"));
}

TEST(PageInspectResult, FitsTheBudgetExactlyAtItsEdge) {
  std::vector<PageInspectNode> nodes;
  for (int i = 0; i < 40; ++i) nodes.push_back(inspectNode(std::to_string(i), "Button " + std::to_string(i)));
  const auto base = provisionalSize(nodes, "", {});
  const std::string exact(static_cast<std::size_t>(kPageInspectMaximumTransportBytes - base), 't');
  ASSERT_EQ(provisionalSize(nodes, exact, {}), kPageInspectMaximumTransportBytes);

  PageInspectTruncation whole;
  const auto kept = Projector::fitTransportBudget(kTarget, "https://a.test/", exact, 3, nodes, whole);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), 40u);
  EXPECT_TRUE(whole.reasons.empty());

  PageInspectTruncation over;
  const auto fitted = Projector::fitTransportBudget(kTarget, "https://a.test/", exact + "t", 3, nodes, over);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(over.reasons, std::set{Reason::transportByteLimit});
  // The report of the dropped element adds bytes of its own, so more than one element may go.
  EXPECT_LT(fitted->size(), 40u);
  EXPECT_LE(provisionalSize(*fitted, exact + "t", over), kPageInspectMaximumTransportBytes);
  auto oneMore = *fitted;
  oneMore.push_back(nodes[fitted->size()]);
  EXPECT_GT(provisionalSize(oneMore, exact + "t", over), kPageInspectMaximumTransportBytes);
}

TEST(PageInspectResult, RefusesWhatNoPrefixMakesFit) {
  const std::string hugeTitle(static_cast<std::size_t>(kPageInspectMaximumTransportBytes), 't');
  for (const std::size_t count : {0u, 3u}) {
    PageInspectTruncation truncation;
    const auto fitted = Projector::fitTransportBudget(kTarget, "https://a.test/", hugeTitle, 3,
                                                      std::vector<PageInspectNode>(count, inspectNode("1", "x")),
                                                      truncation);
    ASSERT_FALSE(fitted);
    EXPECT_EQ(fitted.error().code(), "browserProgram.resourceLimit");
    EXPECT_EQ(fitted.error().payloadAs<ResourceLimitPayload>().resource,
              BrowserProgramResource::pageInspectTransportBytes);
    EXPECT_EQ(fitted.error().payloadAs<ResourceLimitPayload>().maximum, 917'504u);
  }
  PageInspectTruncation none;
  const auto empty = Projector::fitTransportBudget(kTarget, "https://a.test/", "T", 0, {}, none);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(PageInspectResult, HalvingFindsThePrefixOneElementPerPassFinds) {
  // Elements of uneven size, some far over the budget together.
  std::vector<PageInspectNode> nodes;
  for (int i = 0; i < 120; ++i) {
    nodes.push_back(inspectNode(std::to_string(i), std::string(2000 + (i * 7919) % 20000, 'n')));
  }
  for (const std::size_t count : {80u, 100u, 120u}) {
    const std::vector prefix(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(count));
    PageInspectTruncation incoming;
    incoming.reasons.insert(Reason::siblingElementLimit);
    PageInspectTruncation stepped = incoming;
    std::vector<PageInspectNode> kept = prefix;
    while (provisionalSize(kept, "T", stepped) > kPageInspectMaximumTransportBytes) {
      stepped.reasons.insert(Reason::transportByteLimit);
      kept.pop_back();
    }
    const auto halved = Projector::fitTransportBudget(kTarget, "https://a.test/", "T", 3, prefix, incoming);
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->size(), kept.size()) << count;
    EXPECT_EQ(incoming.reasons, stepped.reasons) << count;
  }
}

}  // namespace
}  // namespace browser_provider
