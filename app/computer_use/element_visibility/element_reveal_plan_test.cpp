#include "app/computer_use/element_visibility/element_reveal_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/computer_use/element_visibility/reveal_roles.hpp"

namespace wayfern {
namespace {

using Plan = MacOSComputerElementRevealPlan;
using Capability = Plan::Capability;
using RevealOperation = Plan::Operation;
using Step = Plan::Step;

Capability ofRole(std::optional<std::string> role, std::vector<std::string> actions = {}, bool cell = false) {
  return Capability{std::move(role), std::move(actions), cell};
}

struct PlanCase {
  const char* name;
  std::vector<Capability> capabilities;
  std::vector<Step> steps;
};

TEST(ElementRevealPlanTest, PlansTheAncestorsThatOfferEachCapability) {
  const std::vector<std::string> reveal{"AXPress", "AXScrollToVisible"};
  const PlanCase cases[] = {
      {"nothing to plan", {}, {}},
      {"the element is a window", {ofRole("AXWindow", reveal)}, {}},
      {"an action, the inner scroll area skipped, the outer one scrolled",
       {ofRole("AXButton", reveal), ofRole("AXScrollArea"), ofRole("AXScrollArea"), ofRole("AXWindow")},
       {{0, RevealOperation::action}, {2, RevealOperation::geometry}}},
      {"a settable cell", {ofRole("AXCell", {}, true), ofRole("AXRow"), ofRole("AXWindow")}, {{0, RevealOperation::cellAttribute}}},
      {"a cell with neither", {ofRole("AXCell"), ofRole("AXRow"), ofRole("AXSheet")}, {}},
      {"nested scroll areas, inner first",
       {ofRole("AXStaticText"), ofRole("AXScrollArea"), ofRole("AXGroup"), ofRole("AXScrollArea"), ofRole("AXWindow")},
       {{1, RevealOperation::geometry}, {3, RevealOperation::geometry}}},
      {"a paging group ends the suppression without a step",
       {ofRole("AXButton", reveal), ofRole("AXGroup", {"AXScrollDownByPage"}), ofRole("AXScrollArea"), ofRole("AXWindow")},
       {{0, RevealOperation::action}, {2, RevealOperation::geometry}}},
      {"a plain group keeps the suppression",
       {ofRole("AXButton", reveal), ofRole("AXGroup"), ofRole("AXScrollArea"), ofRole("AXScrollArea"), ofRole("AXMenu")},
       {{0, RevealOperation::action}, {3, RevealOperation::geometry}}},
      {"a scroll area offering the action gets the action only",
       {ofRole("AXScrollArea", reveal), ofRole("AXScrollArea"), ofRole("AXPopover")},
       {{0, RevealOperation::action}, {1, RevealOperation::geometry}}},
      {"no role: no step, no stop", {ofRole(std::nullopt), ofRole("AXScrollArea"), ofRole("AXWindow")}, {{1, RevealOperation::geometry}}},
      {"nothing past the stop role", {ofRole("AXScrollArea"), ofRole("AXSheet"), ofRole("AXScrollArea")}, {{0, RevealOperation::geometry}}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(Plan::plan(testCase.capabilities), testCase.steps) << testCase.name;
  }
}

struct FractionCase {
  const char* name;
  std::optional<double> current;
  double element[2];
  double container[2];
  double content[2];
  std::optional<double> fraction;
};

TEST(ElementRevealPlanTest, MovesTheScrollBarByTheDistanceToTheCentre) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const FractionCase cases[] = {
      // Container 100..400 over content 0..1300: 1000 points to scroll.
      {"already centred keeps the value", 0.3, {240, 260}, {100, 400}, {-200, 1100}, 0.3},
      {"an element 500 below the centre", 0.0, {740, 760}, {100, 400}, {100, 1400}, 0.5},
      {"an element above the centre", 0.5, {0, 20}, {100, 400}, {-400, 900}, 0.26},
      {"content no longer than the container", 0.0, {500, 520}, {100, 400}, {100, 400}, std::nullopt},
      {"a container without extent", 0.0, {500, 520}, {100, 100}, {0, 1300}, std::nullopt},
      {"a long element starting above meets the minimum", 0.5, {50, 450}, {100, 400}, {-400, 900}, 0.45},
      {"a long element ending below meets the maximum", 0.0, {150, 800}, {100, 400}, {100, 1400}, 0.4},
      {"a long element over the whole container favours its start", 0.2, {50, 450}, {100, 400}, {100, 1400}, 0.15},
      {"a value of 1.7 counts as 1", 1.7, {240, 260}, {100, 400}, {-900, 400}, 1.0},
      {"a negative value counts as 0", -3.0, {340, 360}, {100, 400}, {100, 1400}, 0.1},
      {"no value: the offset from the frames", std::nullopt, {240, 260}, {100, 400}, {-200, 1100}, 0.3},
      {"no value, content starting below the container: offset 0", std::nullopt, {640, 660}, {100, 400}, {150, 1450}, 0.4},
      {"clamped to the end", 0.9, {1240, 1260}, {100, 400}, {-800, 500}, 1.0},
      {"an infinite extent", 0.0, {240, infinity}, {100, 400}, {0, 1300}, std::nullopt},
      {"a value that is not a number", std::nan(""), {240, 260}, {100, 400}, {0, 1300}, std::nullopt},
  };
  for (const auto& testCase : cases) {
    const auto fraction =
        Plan::scrollFraction(testCase.current, testCase.element[0], testCase.element[1], testCase.container[0],
                             testCase.container[1], testCase.content[0], testCase.content[1]);
    ASSERT_EQ(fraction.has_value(), testCase.fraction.has_value()) << testCase.name;
    if (fraction) {
      EXPECT_NEAR(*fraction, *testCase.fraction, 1e-9) << testCase.name;
    }
  }
}

TEST(ElementRevealPlanTest, TellsScrollContainersByRoleAndPageActions) {
  const std::vector<std::string> paging{"AXPress", "AXScrollDownByPage"};
  const std::vector<std::string> none;
  EXPECT_TRUE(isScrollContainer("AXScrollArea", none));
  EXPECT_TRUE(isScrollContainer("AXGroup", paging));
  EXPECT_FALSE(isScrollContainer("AXGroup", none));
  EXPECT_FALSE(isScrollContainer("AXList", paging));
  EXPECT_FALSE(isScrollContainer(std::nullopt, paging));
}

}  // namespace
}  // namespace wayfern
