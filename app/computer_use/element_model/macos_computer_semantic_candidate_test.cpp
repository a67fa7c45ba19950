#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

const platform::DesktopRect kWindow{0, 0, 1000, 800};

// A candidate list written as (id, role, visible frame, child indices).
MacOSComputerElementCandidate element(std::string id, std::string role, std::optional<platform::DesktopRect> frame,
                                      std::vector<std::int64_t> children = {}) {
  MacOSComputerElementCandidate result;
  result.id = std::move(id);
  result.facts.role = std::move(role);
  result.visibleFrame = frame;
  result.frame = frame;
  result.childIndices = std::move(children);
  return result;
}

// The folded forest as text: "id[b](children)", b when the node shows its bounds.
std::string shape(const std::vector<MacOSComputerSemanticCandidate>& forest) {
  std::string out;
  for (const auto& node : forest) {
    if (!out.empty()) out += ' ';
    out += node.source.id;
    if (node.includesBounds) out += "[b]";
    if (!node.children.empty()) out += "(" + shape(node.children) + ")";
  }
  return out;
}

std::vector<MacOSComputerSemanticCandidate> fold(const std::vector<MacOSComputerElementCandidate>& candidates,
                                                 std::vector<std::int64_t> roots = {0},
                                                 std::set<std::string, std::less<>> preserved = {}) {
  return buildTree(roots, candidates, std::nullopt, preserved, kWindow);
}

TEST(SemanticFold, MatchesClipWithinTwoPoints) {
  const platform::DesktopRect clip{10, 10, 100, 100};
  const std::tuple<platform::DesktopRect, std::optional<platform::DesktopRect>, bool> cases[] = {
      {{10, 10, 100, 100}, clip, true},
      {{12, 8, 102, 98}, clip, true},  // exactly 2 in every measure
      {{12.5, 10, 100, 100}, clip, false},
      {{10, 10, 100, 97.5}, clip, false},
      {{10, 10, 100, 100}, std::nullopt, false},
  };
  for (const auto& [rectangle, clipRect, matches] : cases) EXPECT_EQ(matchesClip(rectangle, clipRect), matches);
}

TEST(SemanticFold, FoldsLayoutPlumbing) {
  struct Scenario {
    std::string name;
    std::vector<MacOSComputerElementCandidate> candidates;
    std::vector<std::int64_t> roots;
    std::set<std::string, std::less<>> preserved;
    std::string expected;
  };
  auto titledGroup = element("0/0", "AXGroup", platform::DesktopRect{0, 0, 50, 50});
  titledGroup.facts.title = "Panel";
  auto blankTitledGroup = element("0/0", "AXGroup", platform::DesktopRect{0, 0, 50, 50});
  blankTitledGroup.facts.title = " \n ";
  auto truncatedGroup = element("0/0", "AXGroup", platform::DesktopRect{0, 0, 50, 50});
  truncatedGroup.childrenTruncated = true;
  auto wrapper = element("0/0", "AXGroup", platform::DesktopRect{0, 0, 50, 20}, {1});
  wrapper.facts.actionNames = {"AXPress"};
  auto wrapped = element("0/0/0", "AXButton", platform::DesktopRect{0, 0, 50, 20}, {2});
  wrapped.facts.actionNames = {"AXPress", "AXPress"};
  const auto wrappedText = element("0/0/0/0", "AXStaticText", platform::DesktopRect{0, 0, 50, 20});
  auto titledWrapper = wrapper;
  titledWrapper.facts.title = "Wrap";
  auto settableWrapper = wrapper;
  settableWrapper.facts.settableAttributes = {{"AXValue", ComputerAccessibilityValueType::string, "available", {}, {}}};
  auto moreActionsWrapper = wrapper;
  moreActionsWrapper.facts.actionNames = {"AXPress", "AXShowMenu"};
  auto truncatedWrapper = wrapper;
  truncatedWrapper.childrenTruncated = true;
  auto scrollingButton = element("0/0", "AXButton", std::nullopt);
  scrollingButton.facts.scrollAxes = {ComputerScrollAxis::vertical};
  auto scrollingGroup = element("0/0", "AXGroup", std::nullopt);
  scrollingGroup.facts.scrollAxes = {ComputerScrollAxis::vertical};

  const Scenario scenarios[] = {
      {"nothing to fold", {}, {}, {}, ""},
      {"leaf split group disappears", {element("0/0", "AXSplitGroup", std::nullopt)}, {0}, {}, ""},
      {"leaf toolbar stays", {element("0/0", "AXToolbar", std::nullopt)}, {0}, {}, "0/0"},
      {"leaf dialog stays", {[] {
         auto dialog = element("0/0", "AXWindow", std::nullopt);
         dialog.facts.subrole = "AXDialog";
         return dialog;
       }()},
       {0}, {}, "0/0"},
      {"leaf group with a title stays", {titledGroup}, {0}, {}, "0/0"},
      {"leaf group with a blank title disappears", {blankTitledGroup}, {0}, {}, ""},
      {"leaf group cut short stays", {truncatedGroup}, {0}, {}, "0/0"},
      {"group whose children all disappear disappears",
       {element("0/0", "AXGroup", std::nullopt, {1}), element("0/0/0", "AXSplitGroup", std::nullopt)}, {0}, {}, ""},
      {"dropped group's children take its place in order",
       {element("0", "AXWindow", std::nullopt, {1}), element("0/0", "AXLayoutArea", std::nullopt, {2, 3, 4}),
        element("0/0/0", "AXButton", std::nullopt), element("0/0/1", "AXGroup", std::nullopt),
        element("0/0/2", "AXTextField", std::nullopt)},
       {0}, {}, "0(0/0(0/0/0 0/0/2))"},
      {"wrapper gives way to its one child", {wrapper, wrapped, wrappedText}, {0}, {}, "0/0/0(0/0/0/0)"},
      {"wrapper with a title stays", {titledWrapper, wrapped, wrappedText}, {0}, {}, "0/0(0/0/0(0/0/0/0))"},
      {"wrapper with a settable value stays", {settableWrapper, wrapped, wrappedText}, {0}, {}, "0/0(0/0/0(0/0/0/0))"},
      {"wrapper with one more action stays", {moreActionsWrapper, wrapped, wrappedText}, {0}, {}, "0/0(0/0/0(0/0/0/0))"},
      {"wrapper cut short stays", {truncatedWrapper, wrapped, wrappedText}, {0}, {}, "0/0(0/0/0(0/0/0/0))"},
      {"preserved empty group stays without bounds", {element("0/0", "AXGroup", platform::DesktopRect{0, 0, 900, 700})},
       {0}, {"0/0"}, "0/0"},
      {"preserved group with scroll axes shows bounds", {scrollingGroup}, {0}, {"0/0"}, "0/0[b]"},
      {"scroll area shows bounds", {element("0/0", "AXScrollArea", std::nullopt)}, {0}, {}, "0/0[b]"},
      {"preserved scroll area shows bounds", {element("0/0", "AXScrollArea", std::nullopt)}, {0}, {"0/0"}, "0/0[b]"},
      {"button with scroll axes shows bounds", {scrollingButton}, {0}, {}, "0/0[b]"},
      {"indices outside the list are skipped", {element("0/0", "AXButton", std::nullopt, {5, -1})}, {0, 7, -2}, {}, "0/0"},
      {"a child index that loops back is skipped", {element("0/0", "AXButton", std::nullopt, {0})}, {0}, {}, "0/0"},
  };
  for (const auto& scenario : scenarios) {
    EXPECT_EQ(shape(fold(scenario.candidates, scenario.roots, scenario.preserved)), scenario.expected) << scenario.name;
  }
}

TEST(SemanticFold, LayoutRegionBounds) {
  // A group with two children; the window is 1000 × 800.
  struct Row {
    std::string name;
    platform::DesktopRect group;
    platform::DesktopRect first, second;
    std::optional<platform::DesktopRect> clip;
    bool bounds;
  };
  const Row rows[] = {
      {"two smaller children", {0, 0, 300, 100}, {0, 0, 165, 100}, {165, 0, 135, 100}, std::nullopt, true},
      {"exactly 0.3 of the window's width", {0, 0, 300, 10}, {0, 0, 100, 10}, {100, 0, 100, 10}, std::nullopt, true},
      {"narrower and lower than 0.3", {0, 0, 299, 239}, {0, 0, 100, 100}, {100, 0, 100, 100}, std::nullopt, false},
      {"one child larger in both directions", {0, 0, 400, 400}, {0, 0, 300, 300}, {0, 300, 100, 100}, std::nullopt, false},
      {"child of exactly 0.55 counts", {0, 0, 400, 400}, {0, 0, 220, 400}, {220, 0, 180, 400}, std::nullopt, true},
      {"group matching the clip", {0, 0, 400, 400}, {0, 0, 100, 100}, {100, 0, 100, 100},
       platform::DesktopRect{1, 1, 401, 398}, false},
  };
  for (const auto& row : rows) {
    const std::vector<MacOSComputerElementCandidate> candidates{element("0/0", "AXGroup", row.group, {1, 2}),
                                                                element("0/0/0", "AXButton", row.first),
                                                                element("0/0/1", "AXButton", row.second)};
    const auto forest = buildTree({0}, candidates, row.clip, {}, kWindow);
    ASSERT_EQ(forest.size(), 1u) << row.name;
    EXPECT_EQ(forest.front().includesBounds, row.bounds) << row.name;
  }
}

TEST(SemanticFold, ChildrenAreFoldedWithTheGroupsClip) {
  // The inner group matches the outer group's frame (its clip), so it gets no bounds although it is large
  // and has two smaller children; at the top, with no clip, the outer one does.
  const std::vector<MacOSComputerElementCandidate> candidates{
      element("0/0", "AXGroup", platform::DesktopRect{0, 0, 600, 600}, {1, 4, 5}),
      element("0/0/0", "AXGroup", platform::DesktopRect{1, 1, 599, 599}, {2, 3}),
      element("0/0/0/0", "AXButton", platform::DesktopRect{0, 0, 100, 100}),
      element("0/0/0/1", "AXButton", platform::DesktopRect{100, 0, 100, 100}),
      element("0/0/1", "AXButton", platform::DesktopRect{0, 0, 10, 10}),
      element("0/0/2", "AXButton", platform::DesktopRect{10, 0, 10, 10}),
  };
  EXPECT_EQ(shape(fold(candidates)), "0/0[b](0/0/0(0/0/0/0 0/0/0/1) 0/0/1 0/0/2)");
}

TEST(SemanticPaths, OverUnfoldedAndFoldedTrees) {
  std::vector<MacOSComputerElementCandidate> candidates{
      element("0/0", "AXGroup", std::nullopt, {1}),
      element("0/0/0", "AXButton", std::nullopt, {2}),
      element("0/0/0/0", "AXImage", std::nullopt),
      element("0/1", "AXButton", std::nullopt),
  };
  candidates[1].exposesBounds = true;
  EXPECT_TRUE(flattenTrees(candidates, {}).empty());
  EXPECT_TRUE(pathsByID({}).empty());

  const auto unfolded = flattenTrees(candidates, {0, 3});
  ASSERT_EQ(unfolded.size(), 4u);
  const auto& deep = unfolded.at("0/0/0/0");
  ASSERT_EQ(deep.ancestors.size(), 2u);
  EXPECT_EQ(deep.ancestors[0].source.id, "0/0");
  EXPECT_EQ(deep.ancestors[1].source.id, "0/0/0");
  EXPECT_TRUE(deep.ancestors[1].includesBounds);  // the candidate's own flag, unfolded
  EXPECT_TRUE(unfolded.at("0/1").ancestors.empty());
  const auto& group = unfolded.at("0/0");
  ASSERT_EQ(group.target.children.size(), 1u);  // the target keeps its subtree
  EXPECT_EQ(group.target.children.front().children.front().source.id, "0/0/0/0");

  // Folded: the group has no frame to compare with its one child's, so it stays as the parent.
  const auto folded = pathsByID(fold(candidates, {0, 3}));
  ASSERT_EQ(folded.count("0/0/0"), 1u);
  EXPECT_EQ(folded.at("0/0/0").ancestors.size(), 1u);
  EXPECT_EQ(folded.at("0/0/0").ancestors.front().source.id, "0/0");

  // A later node with the same id replaces the earlier one.
  std::vector<MacOSComputerElementCandidate> twice{element("0/0", "AXButton", std::nullopt, {1}),
                                                   element("0/0", "AXImage", std::nullopt)};
  const auto paths = flattenTrees(twice, {0});
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths.at("0/0").target.source.facts.role, "AXImage");
  EXPECT_EQ(paths.at("0/0").ancestors.size(), 1u);
}

}  // namespace
}  // namespace wayfern
