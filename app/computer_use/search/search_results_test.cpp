// The choice of the region a search scrolls, the check of a named scope, and the shapes of the results
// that end a search without scrolling.
#include "app/computer_use/search/search_results.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/search/testing/search_tree_builder.hpp"

namespace wayfern {
namespace {

using testing::SearchTreeBuilder;
using ScopeAxes = std::vector<ComputerScrollAxis>;

ComputerSearchRequest searchRequestFor(ComputerSearchDirection direction, std::optional<std::string> scope = std::nullopt) {
  ComputerSearchRequest request;
  request.windowID = 7;
  request.queries = {{"missing"}, {"Done"}};
  request.direction = direction;
  request.maximumScrolls = 5;
  if (scope) request.scopeElementID = ComputerAccessibilityElementID::parse(*scope);
  return request;
}

struct SearchScopeCase {
  std::string name;
  std::vector<std::pair<std::string, ScopeAxes>> regions;  // scroll areas, by id, with their axes
  ComputerSearchDirection direction;
  std::optional<std::string> named;
  bool truncated;
  // The chosen element, or the result's status and decision.
  std::optional<std::string> chosen;
  ComputerSearchStatus status = ComputerSearchStatus::notFound;
  std::optional<ComputerSearchDecision> decision;
};

TEST(SearchResults, TheScopeIsNamedOrTheOneRegionThatFitsElseTheModelDecides) {
  using Direction = ComputerSearchDirection;
  using Decision = ComputerSearchDecision;
  const ScopeAxes vertical{ComputerScrollAxis::vertical};
  const ScopeAxes horizontal{ComputerScrollAxis::horizontal};
  const std::vector<SearchScopeCase> cases = {
      {"a named scope among several", {{"0/0", vertical}, {"0/1", vertical}}, Direction::down, "0/1", false, "0/1", {}, {}},
      {"a vertical list and a horizontal strip, down", {{"0/0", horizontal}, {"0/1", vertical}}, Direction::down, {}, false, "0/1", {}, {}},
      {"the same, right", {{"0/0", horizontal}, {"0/1", vertical}}, Direction::right, {}, false, "0/0", {}, {}},
      {"two vertical lists", {{"0/0", vertical}, {"0/1", vertical}}, Direction::down, {}, false, {},
       ComputerSearchStatus::decisionRequired, Decision::scrollScopeRequired},
      {"none along the axis, one without axes", {{"0/0", horizontal}, {"0/1", {}}}, Direction::up, {}, false, "0/1", {}, {}},
      {"none along the axis, two without axes", {{"0/0", {}}, {"0/1", {}}}, Direction::up, {}, false, {},
       ComputerSearchStatus::decisionRequired, Decision::scrollScopeRequired},
      {"no region, a complete tree", {}, Direction::down, {}, false, {}, ComputerSearchStatus::notFound, {}},
      {"no region, a truncated tree", {}, Direction::down, {}, true, {}, ComputerSearchStatus::decisionRequired,
       Decision::accessibilityCoverageIncomplete},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    SearchTreeBuilder builder;
    for (const auto& [id, axes] : testCase.regions) {
      const auto index = builder.add(id, "AXScrollArea", std::nullopt, std::nullopt, platform::DesktopRect{110, 210, 200, 200});
      builder.at(index).facts.scrollAxes = axes;
    }
    builder.add("0/9", "AXButton", "Done done");
    builder.tree().truncated = testCase.truncated;
    const auto request = searchRequestFor(testCase.direction, testCase.named);
    const MacOSComputerSearchResults results{request, builder.read()};
    const auto selection = results.selectScrollScope(MacOSComputerSearchResultProjector::scrollRegions(builder.tree()));
    ASSERT_TRUE(selection);
    if (testCase.chosen) {
      ASSERT_TRUE(std::holds_alternative<ComputerAccessibilityElementID>(*selection));
      EXPECT_EQ(std::get<ComputerAccessibilityElementID>(*selection).rawValue(), *testCase.chosen);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<ComputerSearchResult>(*selection));
    const auto& result = std::get<ComputerSearchResult>(*selection);
    EXPECT_EQ(result.status, testCase.status);
    EXPECT_EQ(result.decision, testCase.decision);
    EXPECT_FALSE(result.scroll);
    EXPECT_EQ(result.truncated, testCase.truncated);
    EXPECT_EQ(result.scrollRegions.size(), testCase.decision == Decision::scrollScopeRequired ? 2u : 0u);
    if (testCase.status == ComputerSearchStatus::notFound) {
      // Every query listed; the one that contains its words matched.
      ASSERT_EQ(result.queries.size(), 2u);
      EXPECT_TRUE(result.queries[0].notFound);
      EXPECT_FALSE(result.queries[1].notFound);
      EXPECT_TRUE(result.referenceDescriptors.contains("0/9"));
    } else {
      EXPECT_TRUE(result.queries.empty());
      EXPECT_FALSE(result.elements.empty());
    }
  }
}

TEST(SearchResults, ANamedScopeMustBeAScrollContainerOfTheTree) {
  SearchTreeBuilder builder;
  builder.add("0/0", "AXList", std::nullopt, std::nullopt, platform::DesktopRect{110, 210, 200, 200});
  builder.add("0/1", "AXGroup", "Panel");
  EXPECT_TRUE(validateSearchScope("0/0", builder.read(), 7));
  for (const auto* id : {"0/1", "0/5"}) {
    const auto invalid = validateSearchScope(id, builder.read(), 7);
    ASSERT_FALSE(invalid) << id;
    EXPECT_EQ(invalid.error().kind, ComputerInspectFailure::Case::scrollScopeInvalid);
    EXPECT_EQ(invalid.error().elementID, id);
  }
}

TEST(SearchResults, ANotFoundResultOfANamedScopeListsOnlyItsOwnRegion) {
  SearchTreeBuilder builder;
  builder.add("0/0", "AXList", std::nullopt, std::nullopt, platform::DesktopRect{110, 210, 200, 200});
  const auto offscreen = builder.add("0/1", "AXList", std::nullopt, std::nullopt, platform::DesktopRect{110, 2000, 200, 200});
  builder.at(offscreen).visibility = MacOSComputerElementVisibility::offscreen;
  const auto request = searchRequestFor(ComputerSearchDirection::down, "0/0");
  const auto own = MacOSComputerSearchResults{request, builder.read()}.notFound(std::nullopt);
  ASSERT_EQ(own.scrollRegions.size(), 1u);
  EXPECT_EQ(own.scrollRegions[0].id, "0/0");
  EXPECT_TRUE(own.referenceDescriptors.contains("0/0"));
  EXPECT_EQ(own.queries.size(), 2u);

  const auto offscreenScope = searchRequestFor(ComputerSearchDirection::down, "0/1");
  const MacOSComputerSearchResults offscreenResults{offscreenScope, builder.read()};
  EXPECT_TRUE(offscreenResults.notFound(std::nullopt).scrollRegions.empty());
}

}  // namespace
}  // namespace wayfern
