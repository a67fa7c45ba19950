#include "browser_provider/accessibility/canonical_model/browser_ax_canonical_combiner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;

BrowserAXCanonicalNode nodeIn(std::string frame, std::string id, std::int64_t parent,
                              std::optional<std::int64_t> backend = std::nullopt) {
  BrowserAXCanonicalNode node;
  node.parentIndex = parent;
  node.nodeID = "tab:1:" + frame + ":" + id;
  node.frameID = std::move(frame);
  node.accessibilityNodeID = std::move(id);
  node.backendDOMNodeID = backend;
  return node;
}

// The top frame: a body (backend 5) holding an iframe (backend 7) whose "controls" points at the body.
BrowserAXCanonicalDocument topDocument() {
  BrowserAXCanonicalDocument top{"F1", std::nullopt, std::nullopt, "tab:1",
                                 {nodeIn("F1", "body", -1, 5), nodeIn("F1", "iframe", 0, 7)}};
  top.nodes[1].properties["controls"] = {Json(nullptr), {{0, std::nullopt, std::nullopt}}};
  return top;
}

// Frame "F2" owned by backend 7: a root and a button whose "labelledby" points at the root or outside.
BrowserAXCanonicalDocument childDocument(std::string source = "tab:1", std::string frame = "F2",
                                         std::string parent = "F1", std::int64_t owner = 7) {
  BrowserAXCanonicalDocument child{frame, parent, owner, std::move(source),
                                   {nodeIn(frame, "root", -1, 3), nodeIn(frame, "button", 0, 4)}};
  child.nodes[1].properties["labelledby"] = {Json(nullptr), {{0, "Root", std::nullopt}, {-1, "Else", std::nullopt}}};
  return child;
}

std::string parentsOf(const BrowserAXCanonicalCombiner::Combined& combined) {
  std::string parents;
  for (const auto& node : combined.nodes) parents += (parents.empty() ? "" : " ") + std::to_string(node.parentIndex);
  return parents;
}

TEST(BrowserAXCanonicalCombiner, HangsEachChildFramesRootsUnderItsOwnerElement) {
  const auto single = BrowserAXCanonicalCombiner::combine({topDocument()});
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->nodes, topDocument().nodes);
  EXPECT_TRUE(single->warnings.empty());

  const auto joined = BrowserAXCanonicalCombiner::combine({topDocument(), childDocument()});
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(parentsOf(*joined), "-1 0 1 2");
  EXPECT_EQ(joined->nodes[3].properties.at("labelledby").relatedNodes,
            (std::vector<BrowserAXCanonicalRelatedNode>{{2, "Root", std::nullopt}, {-1, "Else", std::nullopt}}));
  EXPECT_EQ(joined->nodes[1].properties.at("controls").relatedNodes.front().targetIndex, 0);
  EXPECT_EQ(joined->nodes[2].nodeID, "tab:1:F2:root");

  // A frame read through its own target is found under the parent document's source and the owner's backend.
  const auto crossSite = BrowserAXCanonicalCombiner::combine({topDocument(), childDocument("T-2")});
  ASSERT_TRUE(crossSite.has_value());
  EXPECT_EQ(parentsOf(*crossSite), "-1 0 1 2");
}

TEST(BrowserAXCanonicalCombiner, LeavesOutFramesWhoseOwnerIsNotInTheJoinedTree) {
  struct Case {
    std::vector<BrowserAXCanonicalDocument> documents;
    std::string parents;
    std::vector<std::string> warnings;
  };
  // Read through a target of its own, so its backend ids do not meet those of F2.
  auto grandchild = childDocument("T-3", "F3", "F2", 4);
  const auto warning = [](std::string frame) {
    return "Iframe " + frame + " owner was not present in the accessibility tree";
  };
  auto ownerless = childDocument();
  ownerless.ownerBackendNodeID.reset();
  const std::vector<Case> cases{
      // Listed before its parent, the owner is not entered yet.
      {{childDocument(), topDocument()}, "-1 0", {warning("F2")}},
      {{topDocument(), childDocument("tab:1", "F2", "F1", 99)}, "-1 0", {warning("F2")}},
      {{topDocument(), childDocument("tab:1", "F2", "F-unknown")}, "-1 0", {warning("F2")}},
      {{topDocument(), ownerless}, "-1 0", {warning("F2")}},
      // The owner's backend id counts within the parent document's source only: 4 is a node of T-2.
      {{topDocument(), childDocument("T-2"), childDocument("tab:1", "F3", "F1", 4)}, "-1 0 1 2", {warning("F3")}},
      {{topDocument(), childDocument("T-2"), childDocument("tab:1", "F3", "F2", 4)}, "-1 0 1 2 3 4", {}},
      {{topDocument(), childDocument(), grandchild}, "-1 0 1 2 3 4", {}},
      // A frame below a skipped frame is skipped too.
      {{topDocument(), childDocument("tab:1", "F2", "F1", 99), grandchild}, "-1 0", {warning("F2"), warning("F3")}},
  };
  for (const auto& testCase : cases) {
    const auto combined = BrowserAXCanonicalCombiner::combine(testCase.documents);
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(parentsOf(*combined), testCase.parents);
    EXPECT_EQ(combined->warnings, testCase.warnings);
  }
}

TEST(BrowserAXCanonicalCombiner, RefusesDocumentsThatBreakAnIdentityOrIndexRule) {
  auto wrongFrame = childDocument();
  wrongFrame.nodes[1].frameID = "F9";
  auto parentOutside = childDocument();
  parentOutside.nodes[1].parentIndex = 2;
  auto parentBelow = childDocument();
  parentBelow.nodes[1].parentIndex = -2;
  auto relatedOutside = childDocument();
  relatedOutside.nodes[1].properties["labelledby"].relatedNodes[0].targetIndex = 2;
  auto relatedBelow = childDocument();
  relatedBelow.nodes[1].properties["labelledby"].relatedNodes[0].targetIndex = -2;
  auto sameBackend = childDocument();
  sameBackend.nodes[1].backendDOMNodeID = 3;
  BrowserAXCanonicalDocument unnamed = topDocument();
  unnamed.frameID.clear();
  struct Case {
    std::vector<BrowserAXCanonicalDocument> documents;
    std::string evidence;
  };
  const std::vector<Case> cases{
      {{topDocument(), topDocument()}, "ambiguous-document-identity"},
      // Refused before any node is joined, even after a document that is itself invalid.
      {{topDocument(), wrongFrame, childDocument()}, "ambiguous-document-identity"},
      {{unnamed}, "ambiguous-document-identity"},
      {{topDocument(), wrongFrame}, "canonical-node-frame-or-parent-invalid"},
      {{topDocument(), parentOutside}, "canonical-node-frame-or-parent-invalid"},
      {{topDocument(), parentBelow}, "canonical-node-frame-or-parent-invalid"},
      {{topDocument(), relatedOutside}, "canonical-related-index-invalid"},
      {{topDocument(), relatedBelow}, "canonical-related-index-invalid"},
      {{topDocument(), sameBackend}, "ambiguous-target-backend-identity"},
  };
  for (const auto& testCase : cases) {
    const auto combined = BrowserAXCanonicalCombiner::combine(testCase.documents);
    ASSERT_FALSE(combined.has_value()) << testCase.evidence;
    EXPECT_EQ(combined.error(), BrowserProgramFailure::pageSnapshotInvalid("browser.ax.canonical.combine",
                                                                           testCase.evidence));
  }
  EXPECT_EQ(BrowserAXCanonicalCombiner::combine({})->nodes.size(), 0U);
}

TEST(BrowserAXCanonicalCombiner, HoldsTheJoinedListToTheNodeBudget) {
  // Nodes without a backend id, so only the budget can refuse them.
  const auto flat = [](std::string frame, std::size_t count, std::optional<std::string> parent) {
    BrowserAXCanonicalDocument document{frame, parent, parent ? std::optional<std::int64_t>(7) : std::nullopt,
                                        "tab:1", {}};
    document.nodes.assign(count, nodeIn(frame, "n", -1));
    return document;
  };
  auto top = flat("F1", 60'000, std::nullopt);
  top.nodes[0].backendDOMNodeID = 7;
  const auto exactly = BrowserAXCanonicalCombiner::combine({top, flat("F2", 40'000, "F1")});
  ASSERT_TRUE(exactly.has_value());
  EXPECT_EQ(exactly->nodes.size(), kBrowserAXCanonicalNodeBudget);
  // A skipped frame does not count.
  EXPECT_TRUE(BrowserAXCanonicalCombiner::combine({top, flat("F3", 50'000, "F-gone"), flat("F2", 40'000, "F1")}));
  EXPECT_EQ(BrowserAXCanonicalCombiner::combine({top, flat("F2", 40'001, "F1")}).error(),
            BrowserProgramFailure::pageSnapshotInvalid("browser.ax.canonical.combine", "combined-node-budget-exceeded"));
}

}  // namespace
}  // namespace browser_provider
