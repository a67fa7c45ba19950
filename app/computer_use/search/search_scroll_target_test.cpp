// Scroll targets of a simulated window: which elements can be scrolled and along which axis, positions,
// the order of the ways to page, the translation of a page scroll's failures, and a scroll bar's page part.
#include "app/computer_use/search/search_scroll_target.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/search/testing/simulated_search_window.hpp"

namespace wayfern {
namespace {

using TargetScrollMethod = ComputerAccessibilityScrollMethod;
using TargetPageDirection = ComputerAccessibilityPageScrollDirection;
using TargetExecutionFailure = MacOSComputerPageScrollExecutionFailure;

// Ways to page that the test lists, and what performing them answers.
class ListedPageScrolling final : public MacOSComputerPageScrolling {
 public:
  InspectResult<std::optional<platform::AccessibilityElement>> scrollBarElement(
      TargetPageDirection, const platform::AccessibilityElement&, const MacOSComputerAccessibilityReader&) const override {
    return std::optional<platform::AccessibilityElement>{};
  }
  InspectResult<std::vector<MacOSComputerResolvedPageScroll>> resolve(
      TargetPageDirection, const platform::AccessibilityElement& element, const std::optional<platform::AccessibilityElement>&,
      const MacOSComputerAccessibilityReader&) const override {
    std::vector<MacOSComputerResolvedPageScroll> listed;
    for (const auto method : methods) listed.push_back({method, element, std::nullopt, {}, {}});
    return listed;
  }
  std::expected<MacOSComputerPageScrollOutcome, TargetExecutionFailure> perform(
      const std::vector<MacOSComputerResolvedPageScroll>& candidates, TargetPageDirection,
      const MacOSComputerAccessibilityReader&) const override {
    performedWith = candidates;
    if (failure) return std::unexpected(*failure);
    MacOSComputerPageScrollOutcome outcome;
    if (!candidates.empty()) outcome.method = candidates.front().method;
    return outcome;
  }

  std::vector<TargetScrollMethod> methods{TargetScrollMethod::value, TargetScrollMethod::pageControl, TargetScrollMethod::pageAction};
  std::optional<TargetExecutionFailure> failure;
  mutable std::vector<MacOSComputerResolvedPageScroll> performedWith;
};

class SearchScrollTargetTest : public testing::SimulatedSearchWindow {
 protected:
  Element scrollable(std::string_view role, platform::DesktopRect frame = {120, 250, 300, 200}) {
    auto made = element(role);
    place(made, frame);
    return made;
  }
  Element verticalBar(const Element& owner, double value, std::optional<double> maximum = 100.0) {
    auto bar = element("AXScrollBar");
    accessibility.setAttribute(bar, "AXValue", Value::real(value));
    if (maximum) {
      accessibility.setAttribute(bar, "AXMinValue", Value::real(0));
      accessibility.setAttribute(bar, "AXMaxValue", Value::real(*maximum));
    }
    accessibility.setAttribute(owner, "AXVerticalScrollBar", Value::element(bar));
    return bar;
  }
  InspectResult<MacOSComputerSearchScrollTarget> resolve(TargetPageDirection direction, bool readsPosition, bool acceptsGroup = false,
                                                         std::optional<TargetScrollMethod> preferred = std::nullopt) {
    return resolver.resolve(kWindow, *ComputerAccessibilityElementID::parse("0/0"), direction, readsPosition, preferred,
                            acceptsGroup, {accessibility, desktop, clock, {}});
  }

  ListedPageScrolling listed;
  MacOSComputerSearchScrollTargetResolver resolver{&windowResolver, &elementResolver, &listed};
};

TEST_F(SearchScrollTargetTest, OnlyVisibleScrollContainersAlongTheirAxesAreTargets) {
  struct ScrollTargetCase {
    std::string name;
    std::string role;
    platform::DesktopRect frame;
    bool verticalOnly;
    TargetPageDirection direction;
    bool acceptsGroup;
    std::optional<ComputerInspectFailure::Case> failure;
  };
  const std::vector<ScrollTargetCase> cases = {
      {"a list", "AXList", {120, 250, 300, 200}, false, TargetPageDirection::down, false, std::nullopt},
      {"a text field", "AXTextField", {120, 250, 300, 20}, false, TargetPageDirection::down, false,
       ComputerInspectFailure::Case::scrollScopeInvalid},
      {"a group", "AXGroup", {120, 250, 300, 200}, false, TargetPageDirection::down, false, ComputerInspectFailure::Case::scrollScopeInvalid},
      {"a group where groups count", "AXGroup", {120, 250, 300, 200}, false, TargetPageDirection::down, true, std::nullopt},
      {"a scroll area outside the window", "AXScrollArea", {1200, 250, 300, 200}, false, TargetPageDirection::down, false,
       ComputerInspectFailure::Case::scrollScopeInvalid},
      {"a vertical list asked left", "AXList", {120, 250, 300, 200}, true, TargetPageDirection::left, false,
       ComputerInspectFailure::Case::scrollAxisUnavailable},
      {"a list without scroll bars asked left", "AXList", {120, 250, 300, 200}, false, TargetPageDirection::left, false, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto target = scrollable(testCase.role, testCase.frame);
    if (testCase.verticalOnly) verticalBar(target, 0);
    setWindowChildren({target});
    const auto resolved = resolve(testCase.direction, true, testCase.acceptsGroup);
    if (testCase.failure) {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().kind, *testCase.failure);
      EXPECT_EQ(resolved.error().elementID, "0/0");
      if (*testCase.failure == ComputerInspectFailure::Case::scrollAxisUnavailable) {
        EXPECT_EQ(resolved.error().axis, ComputerScrollAxis::horizontal);
      }
      continue;
    }
    ASSERT_TRUE(resolved) << ::testing::PrintToString(resolved.error());
    EXPECT_EQ(resolved->processID, kTarget);
    EXPECT_EQ(resolved->viewport, testCase.frame);
    EXPECT_EQ(resolved->regionEvidence.role, testCase.role);
    EXPECT_EQ(resolved->regionEvidence.bounds, (ComputerWindowLocalBounds{20, 50, 300, 200}));
    EXPECT_FALSE(resolved->position);
    EXPECT_TRUE(resolved->accessibilityCandidates.empty());
  }
}

TEST_F(SearchScrollTargetTest, PositionsComeFromTheScrollBarOfTheDirection) {
  const auto list = scrollable("AXList");
  setWindowChildren({list});
  verticalBar(list, 40);
  EXPECT_EQ(resolve(TargetPageDirection::down, true)->position, (MacOSComputerScrollPosition{40, 0, 100}));
  // A scroll bar without bounds runs over the unit range; a value outside it gives no position.
  const auto unit = verticalBar(list, 0.25, std::nullopt);
  EXPECT_EQ(resolve(TargetPageDirection::down, true)->position, (MacOSComputerScrollPosition{0.25, 0, 1}));
  accessibility.setAttribute(unit, "AXValue", Value::real(4));
  EXPECT_FALSE(resolve(TargetPageDirection::down, true)->position);
}

TEST_F(SearchScrollTargetTest, AScanInProgressBoundsTheResolutionToItsRemainingTime) {
  setWindowChildren({scrollable("AXList")});
  const auto id = *ComputerAccessibilityElementID::parse("0/0");
  const auto resolveWithin = [&](std::optional<foundation::Clock::TimePoint> scanDeadline) {
    return resolver.resolve(kWindow, id, TargetPageDirection::down, true, std::nullopt, false,
                            {accessibility, desktop, clock, {}, scanDeadline});
  };
  EXPECT_EQ(resolveWithin(std::nullopt)->reader.deadline, clock.now() + std::chrono::seconds(10));
  EXPECT_EQ(resolveWithin(clock.now() + std::chrono::seconds(4))->reader.deadline, clock.now() + std::chrono::seconds(4));
  const auto passed = resolveWithin(clock.now() - std::chrono::seconds(1));
  ASSERT_FALSE(passed);
  EXPECT_EQ(passed.error().kind, ComputerInspectFailure::Case::deadlineExceeded);
}

TEST_F(SearchScrollTargetTest, APreferredMethodIsTriedFirstAndPageFailuresAreTranslated) {
  setWindowChildren({scrollable("AXList")});
  const auto methods = [](const MacOSComputerSearchScrollTarget& target) {
    std::vector<TargetScrollMethod> out;
    for (const auto& candidate : target.accessibilityCandidates) out.push_back(candidate.method);
    return out;
  };
  EXPECT_EQ(methods(*resolve(TargetPageDirection::down, false, false, TargetScrollMethod::pageAction)),
            (std::vector<TargetScrollMethod>{TargetScrollMethod::pageAction, TargetScrollMethod::value, TargetScrollMethod::pageControl}));
  listed.methods = {TargetScrollMethod::value, TargetScrollMethod::pageControl};
  EXPECT_EQ(methods(*resolve(TargetPageDirection::down, false, false, TargetScrollMethod::pageAction)),
            (std::vector<TargetScrollMethod>{TargetScrollMethod::value, TargetScrollMethod::pageControl}));

  const MacOSComputerSearchScroller scroller{resolver};
  const auto scroll = [&] {
    return scroller.scroll(kWindow, *ComputerAccessibilityElementID::parse("0/0"), TargetPageDirection::down, std::nullopt,
                           {accessibility, desktop, clock, {}});
  };
  EXPECT_EQ(scroll(), InspectResult<TargetScrollMethod>(TargetScrollMethod::value));

  TargetExecutionFailure failed;
  failed.kind = TargetExecutionFailure::Case::operationFailed;
  failed.method = TargetScrollMethod::pageControl;
  failed.code = -25204;
  listed.failure = failed;
  const auto actionFailed = scroll();
  ASSERT_FALSE(actionFailed);
  EXPECT_EQ(actionFailed.error().kind, ComputerInspectFailure::Case::scrollAccessibilityActionFailed);
  EXPECT_EQ(actionFailed.error().action, "scrollByPage:pageControl");
  EXPECT_EQ(actionFailed.error().code, AccessibilityFailureCode::Case::cannotComplete);

  failed.kind = TargetExecutionFailure::Case::movementUnverified;
  failed.method = TargetScrollMethod::pageAction;
  listed.failure = failed;
  EXPECT_EQ(scroll(), InspectResult<TargetScrollMethod>(TargetScrollMethod::pageAction));

  listed.failure = TargetExecutionFailure{};  // unavailable
  const auto unavailable = scroll();
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error().kind, ComputerInspectFailure::Case::accessibilityPageScrollUnavailable);
  EXPECT_EQ(unavailable.error().selectedRegion.elementID, "0/0");
}

TEST_F(SearchScrollTargetTest, APageControlIsTheScrollBarChildWithTheDirectionsSubrole) {
  const auto bar = element("AXScrollBar");
  const auto arrow = element("AXButton");
  accessibility.setAttribute(arrow, "AXSubrole", Value::string("AXDecrementArrow"));
  const auto broken = element("AXButton");
  accessibility.setAttributeError(broken, "AXSubrole", platform::AccessibilityError::illegalArgument);
  const auto pageUp = element("AXButton");
  accessibility.setAttribute(pageUp, "AXSubrole", Value::string("AXDecrementPage"));
  accessibility.setAttribute(bar, "AXChildren", Value::elements({arrow, broken, pageUp}));
  MacOSComputerAccessibilityReader reader;
  reader.client = &accessibility;
  reader.clock = &clock;
  reader.windowID = kWindow;
  reader.deadline = clock.now() + std::chrono::seconds(10);
  EXPECT_EQ(findScrollBarPageControl(bar, TargetPageDirection::up, reader), InspectResult<std::optional<Element>>(pageUp));
  EXPECT_EQ(findScrollBarPageControl(bar, TargetPageDirection::right, reader), InspectResult<std::optional<Element>>(std::nullopt));
}

}  // namespace
}  // namespace wayfern
