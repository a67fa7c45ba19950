#include "app/computer_use/element_model/macos_computer_inspect_traversal_state.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using ContentKind = MacOSComputerContentKind;
using KindCase = ContentKind::Case;
using CandidateKind = ContentKind::Candidate;

MacOSComputerElementFacts kept(std::string role, std::optional<std::string> title = std::nullopt,
                                std::vector<std::string> actions = {}) {
  MacOSComputerElementFacts result;
  result.role = std::move(role);
  result.title = std::move(title);
  result.actionNames = std::move(actions);
  return result;
}

MacOSComputerElementFacts withSettableValue(MacOSComputerElementFacts facts) {
  facts.settableAttributes.push_back({"AXValue", ComputerAccessibilityValueType::string, "available", {}, {}});
  return facts;
}

TEST(MacOSComputerContentKind, FirstRuleDecides) {
  struct Row {
    std::string name;
    MacOSComputerElementFacts facts;
    bool textOwner, actionableOwner;
    ContentKind expected;
  };
  auto searchField = kept("AXGroup");
  searchField.subrole = "AXSearchField";
  auto marker = kept("AXListMarker", "\u2022");
  const Row rows[] = {
      {"bullet marker", marker, true, true, {}},
      {"numbered marker", kept("AXListMarker", "1."), false, false, {}},
      {"scroll area", kept("AXScrollArea"), true, true, {KindCase::candidate, CandidateKind::reset, {}}},
      {"row", kept("AXRow"), true, true, {KindCase::candidate, CandidateKind::owner, {}}},
      {"cell with action", kept("AXCell", "c", {"AXPress"}), true, true, {KindCase::candidate, CandidateKind::owner, {}}},
      {"cell under an owner", kept("AXCell", "c"), true, false, {KindCase::textsForTextOwner, CandidateKind::owner, {"c"}}},
      {"empty cell alone", kept("AXCell"), false, false, {}},
      {"cell with text alone", kept("AXCell", "c"), false, false, {KindCase::candidate, CandidateKind::owner, {}}},
      {"text in a button", kept("AXStaticText", "Go"), true, true,
       {KindCase::textsForActionableTextOwner, CandidateKind::owner, {"Go"}}},
      {"unlabeled image in a link", kept("AXImage"), true, true,
       {KindCase::textsForActionableTextOwner, CandidateKind::owner, {"contains unlabeled image"}}},
      {"text under a row", kept("AXHeading", "H"), true, false, {KindCase::textsForTextOwner, CandidateKind::owner, {"H"}}},
      {"text with a passive action under a row", kept("AXStaticText", "T", {"AXShowMenu"}), true, false,
       {KindCase::candidate, CandidateKind::owner, {}}},
      {"text alone", kept("AXStaticText", "T"), false, false, {KindCase::candidate, CandidateKind::reset, {}}},
      {"blank text alone", kept("AXStaticText", " "), false, false, {}},
      {"search field group", searchField, false, false, {KindCase::candidate, CandidateKind::owner, {}}},
      {"indicator", kept("AXProgressIndicator"), true, true, {KindCase::candidate, CandidateKind::reset, {}}},
      {"group", kept("AXGroup"), true, true, {KindCase::candidate, CandidateKind::passThrough, {}}},
      {"group with an action", kept("AXGroup", std::nullopt, {"AXPress"}), false, false,
       {KindCase::candidate, CandidateKind::owner, {}}},
      {"settable unknown role", withSettableValue(kept("AXUnknown")), false, false,
       {KindCase::candidate, CandidateKind::owner, {}}},
      {"unknown role", kept("AXUnknown", "x"), false, false, {}},
      {"button", kept("AXButton"), false, false, {KindCase::candidate, CandidateKind::owner, {}}},
      {"text field", kept("AXTextField"), true, true, {KindCase::candidate, CandidateKind::owner, {}}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ContentKind::of(row.facts, row.textOwner, row.actionableOwner), row.expected) << row.name;
  }
}

MacOSComputerVisitedElement visited(MacOSComputerElementFacts elementFacts) {
  MacOSComputerVisitedElement element;
  element.retainedIdentity = MacOSComputerNativeElementIdentity::retaining({1, ":1.1", "/" + elementFacts.role});
  element.facts = std::move(elementFacts);
  return element;
}

// A tree given as nested visits: each element is visited with its parent's returned context.
struct WalkNode {
  std::string id;
  std::optional<MacOSComputerElementFacts> facts;
  std::vector<WalkNode> children;
};

void walk(MacOSComputerInspectTraversalState& state, const WalkNode& node, const MacOSComputerTraversalContext& context) {
  MacOSComputerVisitedElement element;
  if (node.facts) element = visited(*node.facts);
  const auto result = state.visit(element, node.id, context);
  for (const auto& child : node.children) walk(state, child, result.childContext);
}

struct ExpectedCandidate {
  std::string id;
  std::vector<std::string> descendantText;
  std::vector<std::int64_t> childIndices;
};

TEST(MacOSComputerInspectTraversalState, KeepsCandidatesAndGivesTextsToOwners) {
  struct Scenario {
    std::string name;
    WalkNode root;
    std::vector<ExpectedCandidate> candidates;
    std::vector<std::int64_t> roots;
  };
  const Scenario scenarios[] = {
      {"text inside a button",
       {"0/0", kept("AXButton", std::nullopt, {"AXPress"}), {{"0/0/0", kept("AXStaticText", "Save"), {}}}},
       {{"0/0", {"Save"}, {}}},
       {0}},
      {"image inside a link",
       {"0/0", kept("AXLink", std::nullopt, {"AXPress"}), {{"0/0/0", kept("AXImage"), {}}}},
       {{"0/0", {"contains unlabeled image"}, {}}},
       {0}},
      {"text directly in a scroll area",
       {"0/0", kept("AXScrollArea"), {{"0/0/0", kept("AXStaticText", "Hello"), {}}}},
       {{"0/0", {}, {1}}, {"0/0/0", {}, {}}},
       {0}},
      {"group inside a button passes texts through",
       {"0/0",
        kept("AXButton", std::nullopt, {"AXPress"}),
        {{"0/0/0", kept("AXGroup"), {{"0/0/0/0", kept("AXStaticText", "Inner"), {}}}}}},
       {{"0/0", {"Inner"}, {1}}, {"0/0/0", {}, {}}},
       {0}},
      {"structural element keeps the parent's context",
       {"0/0",
        kept("AXButton", std::nullopt, {"AXPress"}),
        {{"0/0/0", std::nullopt, {{"0/0/0/0", kept("AXStaticText", "Deep"), {}}}}}},
       {{"0/0", {"Deep"}, {}}},
       {0}},
      {"row owns its cells' texts and the texts inside them",
       {"0/0",
        kept("AXRow"),
        {{"0/0/0", kept("AXCell", "A"), {}},
         {"0/0/1", kept("AXCell", "B"), {{"0/0/1/0", kept("AXStaticText", "inside"), {}}}}}},
       {{"0/0", {"A", "B", "inside"}, {}}},
       {0}},
      {"siblings at the top are roots in order",
       {"0", std::nullopt, {{"0/0", kept("AXButton"), {}}, {"0/1", kept("AXUnknown"), {}}, {"0/2", kept("AXTextField"), {}}}},
       {{"0/0", {}, {}}, {"0/2", {}, {}}},
       {0, 1}},
  };
  for (const auto& scenario : scenarios) {
    MacOSComputerInspectTraversalState state;
    walk(state, scenario.root, {});
    ASSERT_EQ(state.candidates.size(), scenario.candidates.size()) << scenario.name;
    for (std::size_t index = 0; index < scenario.candidates.size(); ++index) {
      EXPECT_EQ(state.candidates[index].id, scenario.candidates[index].id) << scenario.name;
      EXPECT_EQ(state.candidates[index].descendantText, scenario.candidates[index].descendantText) << scenario.name;
      EXPECT_EQ(state.candidates[index].childIndices, scenario.candidates[index].childIndices) << scenario.name;
    }
    EXPECT_EQ(state.rootCandidateIndices, scenario.roots) << scenario.name;
  }
}

TEST(MacOSComputerInspectTraversalState, CandidateCarriesTheVisitedElement) {
  MacOSComputerInspectTraversalState state;
  auto element = visited(kept("AXButton", "OK"));
  element.frame = platform::DesktopRect{1, 2, 3, 4};
  element.exposesBounds = true;
  element.visibility = MacOSComputerElementVisibility::offscreen;
  const auto result = state.visit(element, "0/4", {});
  ASSERT_EQ(result.candidateIndex, 0);
  EXPECT_EQ(result.childContext, (MacOSComputerTraversalContext{0, 0, std::nullopt}));
  const auto& candidate = state.candidates.front();
  EXPECT_TRUE(candidate.retainedIdentity == element.retainedIdentity);
  EXPECT_EQ(candidate.frame, element.frame);
  EXPECT_EQ(candidate.visibleFrame, std::nullopt);
  EXPECT_TRUE(candidate.exposesBounds);
  EXPECT_EQ(candidate.visibility, MacOSComputerElementVisibility::offscreen);
  EXPECT_FALSE(candidate.childrenTruncated);
}

TEST(MacOSComputerInspectTraversalState, AdmissionStopsAtTheLimitAndTheDeadline) {
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  struct Row {
    std::string name;
    std::int64_t alreadyVisited;
    std::chrono::steady_clock::time_point now;
    bool admitted;
    std::optional<ComputerSearchCoverageStopReason> reason;
  };
  const Row rows[] = {
      {"the 4096th", 4095, start, true, std::nullopt},
      {"the 4097th", 4096, start, false, ComputerSearchCoverageStopReason::traversalLimitReached},
      {"at the deadline", 0, start + std::chrono::seconds(10), false, ComputerSearchCoverageStopReason::timeBudgetReached},
      {"time before the limit", 4096, start + std::chrono::seconds(11), false,
       ComputerSearchCoverageStopReason::timeBudgetReached},
  };
  for (const auto& row : rows) {
    MacOSComputerInspectTraversalState state;
    state.deadline = start + std::chrono::seconds(10);
    state.visitedNodeCount = row.alreadyVisited;
    EXPECT_EQ(state.admit(row.now), row.admitted) << row.name;
    EXPECT_EQ(state.truncated, !row.admitted) << row.name;
    EXPECT_EQ(state.coverageStopReason, row.reason) << row.name;
    EXPECT_LE(state.visitedNodeCount, MacOSComputerInspectTraversalState::kMaximumVisitedNodes) << row.name;
  }
  // Once stopped, nothing more is admitted even when time would allow.
  MacOSComputerInspectTraversalState state;
  state.deadline = start + std::chrono::seconds(10);
  EXPECT_FALSE(state.admit(start + std::chrono::seconds(10)));
  EXPECT_FALSE(state.admit(start));
  EXPECT_EQ(state.visitedNodeCount, 0);
}

}  // namespace
}  // namespace wayfern
