// The projection of matches into hit forests with their ancestors, the scroll regions of a tree, and
// the fingerprint the scroll loop compares.
#include "app/computer_use/search/search_result_projector.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/search/testing/search_tree_builder.hpp"

namespace wayfern {
namespace {

using ProjectedMatchKind = ComputerSearchMatchKind;
using testing::SearchTreeBuilder;

std::vector<ComputerSearchQueryResult> projectSearch(SearchTreeBuilder& builder, const std::vector<ComputerSearchQuery>& queries,
                                               bool includeUnmatched) {
  const auto matches = matchSearchQueries(queries, builder.tree().candidates);
  return MacOSComputerSearchResultProjector::projectQueries(queries, matches, builder.read(), includeUnmatched);
}

// A list of two rows, each a button; and a window-level button.
SearchTreeBuilder projectedListOfRows() {
  SearchTreeBuilder builder;
  const auto list = builder.add("0/0", "AXList", "Files", std::nullopt, platform::DesktopRect{100, 200, 400, 300});
  const auto first = builder.add("0/0/0", "AXRow", std::nullopt, list, platform::DesktopRect{100, 200, 400, 20});
  builder.add("0/0/0/0", "AXButton", "Open report", first, platform::DesktopRect{110, 200, 80, 20});
  const auto second = builder.add("0/0/1", "AXRow", std::nullopt, list, platform::DesktopRect{100, 220, 400, 20});
  builder.add("0/0/1/0", "AXButton", "Open notes", second, platform::DesktopRect{110, 220, 80, 20});
  builder.add("0/1", "AXButton", "Close", std::nullopt, platform::DesktopRect{600, 700, 60, 20});
  return builder;
}

std::vector<std::string> projectedIDs(const std::vector<ComputerSearchElement>& elements) {
  std::vector<std::string> out;
  for (const auto& element : elements) out.push_back(element.id.value_or("?"));
  return out;
}

TEST(SearchResultProjector, HitsFormTheSmallestForestWithTheirAncestors) {
  auto builder = projectedListOfRows();
  const auto results = projectSearch(builder, {{"open"}}, false);
  ASSERT_EQ(results.size(), 1u);
  const auto& roots = results[0].elements;
  ASSERT_EQ(projectedIDs(roots), std::vector<std::string>{"0/0"});
  // Only matched elements carry a kind and a visibility; ancestors show their visible frame.
  EXPECT_FALSE(roots[0].matchKind);
  EXPECT_FALSE(roots[0].visibility);
  EXPECT_TRUE(roots[0].signature);
  std::vector<const ComputerSearchElement*> matched;
  std::function<void(const std::vector<ComputerSearchElement>&)> collect = [&](const auto& elements) {
    for (const auto& element : elements) {
      if (element.matchKind) matched.push_back(&element);
      collect(element.children);
    }
  };
  collect(roots);
  ASSERT_EQ(matched.size(), 2u);
  EXPECT_EQ(matched[0]->id, "0/0/0/0");
  EXPECT_EQ(matched[1]->id, "0/0/1/0");
  EXPECT_EQ(matched[0]->matchKind, ProjectedMatchKind::contains);
  EXPECT_EQ(matched[0]->visibility, ComputerSearchVisibility::visible);
  EXPECT_EQ(matched[0]->bounds, (ComputerWindowLocalBounds{10, 0, 80, 20}));
  EXPECT_FALSE(results[0].truncated);
  EXPECT_FALSE(results[0].notFound);
}

TEST(SearchResultProjector, UnmatchedQueriesAreListedOnlyWhenAskedAndTruncationIsTheTreesToo) {
  auto builder = projectedListOfRows();
  EXPECT_TRUE(projectSearch(builder, {{"missing"}}, false).empty());
  const auto listed = projectSearch(builder, {{"missing"}, {"close"}}, true);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].notFound);
  EXPECT_TRUE(listed[0].elements.empty());
  EXPECT_EQ(listed[0].queryText, "missing");
  EXPECT_EQ(listed[1].queryIndex, 1);
  EXPECT_EQ(projectedIDs(listed[1].elements), std::vector<std::string>{"0/1"});
  EXPECT_EQ(listed[1].elements[0].matchKind, ProjectedMatchKind::exact);

  builder.tree().truncated = true;
  EXPECT_TRUE(projectSearch(builder, {{"close"}}, false)[0].truncated);
}

TEST(SearchResultProjector, BoundsFollowWhatTheElementExposes) {
  struct ProjectedBoundsCase {
    std::string name;
    std::function<void(SearchTreeBuilder&)> change;
    std::optional<ComputerWindowLocalBounds> bounds;
  };
  const std::vector<ProjectedBoundsCase> cases = {
      {"frame shown", [](auto&) {}, ComputerWindowLocalBounds{500, 500, 60, 20}},
      {"not exposed", [](auto& b) { b.at(5).exposesBounds = false; }, std::nullopt},
      {"zero width", [](auto& b) { b.at(5).frame->width = 0; }, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto builder = projectedListOfRows();
    testCase.change(builder);
    const auto results = projectSearch(builder, {{"close"}}, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].elements.at(0).bounds, testCase.bounds);
  }
}

TEST(SearchResultProjector, ASpentBudgetShortensLaterDescriptionsAndDropsSelectedText) {
  SearchTreeBuilder builder;
  const std::string longTitle(1000, 'x');
  for (int index = 0; index < 40; ++index) builder.add("0/" + std::to_string(index), "AXButton", "Hit " + longTitle);
  const auto field = builder.add("0/40", "AXTextField", "Hit field");
  builder.at(field).facts.selectedText = "chosen";
  builder.at(field).facts.selectedTextRange = ComputerAccessibilityTextRange{0, 6};
  const auto results = projectSearch(builder, {{"hit"}, {"hit"}, {"hit field"}}, false);
  ASSERT_EQ(results.size(), 3u);
  // The first two queries spent the budget (32 hits of about a thousand characters each).
  const auto& later = results[2].elements.at(0);
  EXPECT_TRUE(later.detailsTruncated);
  ASSERT_TRUE(later.textSelection);
  EXPECT_FALSE(later.textSelection->text);
  EXPECT_TRUE(later.textSelection->textTruncated);
  EXPECT_EQ(later.textSelection->range, (ComputerAccessibilityTextRange{0, 6}));
}

TEST(SearchResultProjector, ScrollRegionsAreTheVisibleScrollContainersWithBounds) {
  auto builder = projectedListOfRows();
  builder.at(0).facts.scrollAxes = {ComputerScrollAxis::vertical};
  builder.add("0/2", "AXScrollArea", std::nullopt, std::nullopt, platform::DesktopRect{100, 600, 100, 100});
  builder.at(6).visibility = MacOSComputerElementVisibility::offscreen;
  builder.add("0/3", "AXTable", std::nullopt, std::nullopt, std::nullopt);
  const auto regions = MacOSComputerSearchResultProjector::scrollRegions(builder.tree());
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].id, "0/0");
  EXPECT_EQ(regions[0].axes, std::vector<ComputerScrollAxis>{ComputerScrollAxis::vertical});
  EXPECT_EQ(regions[0].bounds, (ComputerWindowLocalBounds{0, 0, 400, 300}));
  EXPECT_TRUE(regions[0].signature);
  EXPECT_EQ(regions[0].description.find("list"), 0u) << regions[0].description;
}

TEST(SearchResultProjector, FingerprintsSeeVisibleTextAndWholePointsOnly) {
  auto builder = projectedListOfRows();
  EXPECT_EQ(MacOSComputerSearchResultProjector::fingerprintLine(builder.at(2)), "AXButton|Open report|110.0,200.0,80.0,20.0");
  const auto before = MacOSComputerSearchResultProjector::fingerprint(builder.tree());
  EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 5);

  auto offscreen = projectedListOfRows();
  const auto hidden = offscreen.add("0/9", "AXButton", "Far away", std::nullopt, platform::DesktopRect{100, 2000, 10, 10});
  offscreen.at(hidden).visibility = MacOSComputerElementVisibility::offscreen;
  EXPECT_EQ(MacOSComputerSearchResultProjector::fingerprint(offscreen.tree()), before);

  auto nudged = projectedListOfRows();
  nudged.at(2).visibleFrame->x += 0.4;
  EXPECT_EQ(MacOSComputerSearchResultProjector::fingerprint(nudged.tree()), before);
  nudged.at(2).visibleFrame->y += 1;
  EXPECT_NE(MacOSComputerSearchResultProjector::fingerprint(nudged.tree()), before);

  auto noFrame = projectedListOfRows();
  noFrame.at(5).visibleFrame.reset();
  EXPECT_EQ(MacOSComputerSearchResultProjector::fingerprintLine(noFrame.at(5)), "AXButton|Close|-");
  EXPECT_EQ(MacOSComputerSearchResultProjector::fingerprint(SearchTreeBuilder().tree()), "");
}

}  // namespace
}  // namespace wayfern
