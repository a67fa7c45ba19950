#include "app/computer_use/element_visibility/element_reveal_plan.hpp"

#include <gtest/gtest.h>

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

// Over AT-SPI every component lists ScrollTo and GTK carries none out: each action that fails gives
// way to what it held back, down to the scroll area's own step.
TEST(ElementRevealPlanTest, AStepThatDidNotTakeGivesWayToWhatItHeldBack) {
  const std::vector<std::string> reveal{"AXPress", "AXScrollToVisible"};
  struct Case {
    const char* name;
    std::vector<Capability> capabilities;
    std::vector<Step> steps;  // each step as the one before it failed
  };
  const Case cases[] = {
      {"every ancestor lists the action",
       {ofRole("AXCell", reveal), ofRole("AXTable", reveal), ofRole("AXScrollArea", reveal), ofRole("AXWindow", reveal)},
       {{0, RevealOperation::action},
        {1, RevealOperation::action},
        {2, RevealOperation::action},
        {2, RevealOperation::geometry}}},
      {"a cell write that did not take",
       {ofRole("AXCell", {}, true), ofRole("AXScrollArea"), ofRole("AXWindow")},
       {{0, RevealOperation::cellAttribute}, {1, RevealOperation::geometry}}},
      {"nested areas: the inner one first, then the outer one",
       {ofRole("AXButton", reveal), ofRole("AXScrollArea"), ofRole("AXScrollArea"), ofRole("AXWindow")},
       {{0, RevealOperation::action}, {1, RevealOperation::geometry}, {2, RevealOperation::geometry}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto capabilities = testCase.capabilities;
    auto steps = Plan::plan(capabilities);
    std::vector<Step> tried;
    while (!steps.empty()) {
      tried.push_back(steps.front());
      if (steps.front().operation == RevealOperation::geometry) {
        steps.erase(steps.begin());
        continue;
      }
      steps = Plan::fallThrough(capabilities, steps.front());
    }
    EXPECT_EQ(tried, testCase.steps);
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
