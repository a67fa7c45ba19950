// Scenarios of one reveal page scroll on a simulated target on the virtual clock: which container pages
// in which direction, what moving and not moving answer, and what ends the scroll.
#include "app/computer_use/reveal_page_scroll/reveal_page_scroller.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/reveal_page_scroll/testing/reveal_page_scroller_collaborators.hpp"

namespace wayfern {
namespace {

class RevealPageScrollerTest : public ReaderFixture {
 protected:
  static constexpr platform::DesktopRect kWindowFrame{100, 50, 800, 600};
  static constexpr platform::DesktopRect kAreaFrame{110, 60, 400, 300};
  static constexpr platform::DesktopRect kListFrame{120, 70, 380, 280};

  // A window "0" holding a scroll area "0/0" holding a list "0/0/0", each with scroll bars on both axes.
  RevealPageScrollerTest() {
    window = element("AXWindow");
    accessibility.setWindowNumber(window, kWindow);
    accessibility.setAttribute(application, "AXWindows", Value::elements({window}));
    area = container("AXScrollArea", kAreaFrame);
    list = container("AXList", kListFrame);
    accessibility.setAttribute(window, "AXChildren", Value::elements({area}));
    accessibility.setAttribute(area, "AXChildren", Value::elements({list}));
  }

  Element container(std::string_view role, platform::DesktopRect frame) {
    const auto made = element(role);
    accessibility.setAttribute(made, "AXPosition", Value::point({frame.x, frame.y}));
    accessibility.setAttribute(made, "AXSize", Value::size({frame.width, frame.height}));
    for (const auto* axis : {"Vertical", "Horizontal"}) {
      const auto bar = element("AXScrollBar");
      accessibility.setAttribute(bar, "AXOrientation", Value::string(std::string("AX") + axis + "Orientation"));
      accessibility.setAttribute(bar, "AXValue", Value::real(0));
      accessibility.setAttribute(made, std::string("AX") + axis + "ScrollBar", Value::element(bar));
      bars.push_back(bar);
    }
    return made;
  }
  // The container pages in these directions; a page moves the scroll bar of its axis by `step` (0: the
  // container stands at its end).
  void pages(const Element& pager, std::vector<std::string> actions, double step) {
    accessibility.setActions(pager, actions);
    for (const auto& action : actions) {
      const bool horizontal = action.find("Left") != std::string::npos || action.find("Right") != std::string::npos;
      const auto bar = *accessibility.copyAttributeValue(pager, horizontal ? "AXHorizontalScrollBar" : "AXVerticalScrollBar")
                            ->as<Element>();
      accessibility.setActionEffect(pager, action, [this, bar, step, action, pager] {
        paged.push_back({pager == list ? "list" : "area", action});
        position += step;
        accessibility.setAttribute(bar, "AXValue", Value::real(position));
        return platform::AccessibilityResult<void>{};
      });
    }
  }

  static MacOSComputerSemanticCandidate node(std::string id, std::string role,
                                             std::optional<platform::DesktopRect> frame,
                                             std::optional<platform::DesktopRect> visibleFrame = std::nullopt) {
    MacOSComputerSemanticCandidate made;
    made.source.id = std::move(id);
    made.source.facts.role = std::move(role);
    made.source.frame = frame;
    made.source.visibleFrame = visibleFrame;
    return made;
  }
  // The row "0/0/0/5" at `frame` under the window, the scroll area and the list.
  MacOSComputerRevealObservation observed(std::optional<platform::DesktopRect> frame) const {
    MacOSComputerRevealObservation observation;
    observation.read.windowID = kWindow;
    observation.read.processID = kTarget;
    observation.path.target = node("0/0/0/5", "AXRow", frame);
    observation.path.ancestors = std::vector{node("0", "AXWindow", kWindowFrame), node("0/0", "AXScrollArea", kAreaFrame),
                                             node("0/0/0", "AXList", kListFrame)};
    return observation;
  }

  std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure> scroll(
      const MacOSComputerRevealObservation& observation,
      std::optional<foundation::Clock::TimePoint> deadline = std::nullopt) {
    return collaborators.scroller.scroll(observation, kIndex, kPerformed, kWindow, deadline);
  }
  std::size_t calls() const {
    std::size_t total = 0;
    for (const auto call : foundation::allCases<Call>()) total += accessibility.callCount(call);
    return total;
  }

  static constexpr std::int64_t kIndex = 3;
  static constexpr std::int64_t kPerformed = 2;
  testing::RevealPageScrollerCollaborators collaborators{accessibility, clock, windowServer};
  Element window;
  Element area;
  Element list;
  std::vector<Element> bars;
  double position = 0;
  std::vector<std::pair<std::string, std::string>> paged;
};

TEST_F(RevealPageScrollerTest, PagesTheNearestContainerThatPagesTowardTheTarget) {
  struct Case {
    std::string name;
    platform::DesktopRect row;
    std::vector<std::string> listActions;
    std::vector<std::string> areaActions;
    double step;
    bool moved;
    std::vector<std::pair<std::string, std::string>> paged;
  };
  const std::vector<Case> cases = {
      {"below the list: the list pages down", {130, 500, 60, 20}, {"AXScrollDownByPage"}, {"AXScrollDownByPage"},
       0.25, true, {{"list", "AXScrollDownByPage"}}},
      {"reaching past the list's bottom counts", {130, 340, 60, 20}, {"AXScrollDownByPage"}, {}, 0.25, true,
       {{"list", "AXScrollDownByPage"}}},
      {"above the list: up", {130, 40, 60, 20}, {"AXScrollUpByPage"}, {}, 0.25, true, {{"list", "AXScrollUpByPage"}}},
      {"below and to the right: down wins", {900, 500, 60, 20}, {"AXScrollDownByPage", "AXScrollRightByPage"}, {},
       0.25, true, {{"list", "AXScrollDownByPage"}}},
      {"within the list vertically, past its right edge: right", {480, 100, 60, 20}, {"AXScrollRightByPage"}, {},
       0.25, true, {{"list", "AXScrollRightByPage"}}},
      {"the list does not page: the scroll area does", {130, 500, 60, 20}, {}, {"AXScrollDownByPage"}, 0.25, true,
       {{"area", "AXScrollDownByPage"}}},
      {"the list is at its end: nothing is pressed", {130, 500, 60, 20}, {"AXScrollDownByPage"}, {"AXScrollDownByPage"},
       0, false, {}},
      {"no container pages", {130, 500, 60, 20}, {}, {}, 0.25, false, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    paged.clear();
    // Mid-way along the bars' unit range, or at their end for the container that cannot page.
    position = testCase.step == 0 ? 1 : 0.5;
    for (const auto& bar : bars) accessibility.setAttribute(bar, "AXValue", Value::real(position));
    pages(list, testCase.listActions, testCase.step);
    pages(area, testCase.areaActions, testCase.step);
    const auto result = scroll(observed(testCase.row));
    ASSERT_TRUE(result) << foundation::writeJson(result.error().jsonValue()).value_or("?");
    EXPECT_EQ(result->moved(), testCase.moved);
    EXPECT_EQ(result->accepted(), testCase.moved);
    EXPECT_EQ(paged, testCase.paged);
  }
}

TEST_F(RevealPageScrollerTest, ReadsNothingWhenNoContainerNeedsAPage) {
  struct Case {
    std::string name;
    MacOSComputerRevealObservation observation;
  };
  auto rootOnly = observed(platform::DesktopRect{130, 500, 60, 20});
  rootOnly.path.ancestors = {};
  auto unscrolling = observed(platform::DesktopRect{130, 500, 60, 20});
  unscrolling.path.ancestors = std::vector{node("0", "AXWindow", kWindowFrame), node("0/0", "AXGroup", kAreaFrame)};
  auto unnamed = observed(platform::DesktopRect{130, 500, 60, 20});
  unnamed.path.ancestors = std::vector{node("e4", "AXList", kListFrame), node("0/0", "AXList", std::nullopt)};
  // The list's visible part is what the row must lie in, not its whole frame.
  auto clipped = observed(platform::DesktopRect{130, 100, 60, 20});
  clipped.path.ancestors = std::vector{node("0/0/0", "AXList", platform::DesktopRect{120, 0, 380, 900},
                                            platform::DesktopRect{120, 90, 380, 200})};
  const std::vector<Case> cases = {
      {"the target has no frame", observed(std::nullopt)},
      {"the path has no ancestors", rootOnly},
      {"no ancestor scrolls", unscrolling},
      {"scrolling ancestors without an element id or a frame", unnamed},
      {"inside every container", observed(platform::DesktopRect{130, 100, 60, 20})},
      {"inside the visible part", clipped},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto before = calls();
    const auto result = scroll(testCase.observation);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->moved());
    EXPECT_EQ(calls(), before);
  }
}

TEST_F(RevealPageScrollerTest, FailuresToReachTheContainerArePrerequisitesAndOthersPassUnchanged) {
  const auto below = observed(platform::DesktopRect{130, 500, 60, 20});
  pages(list, {"AXScrollDownByPage"}, 0.25);

  // The window's element is gone.
  accessibility.setAttribute(application, "AXWindows", Value::elements({}));
  auto failed = scroll(below);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ComputerAccessibilityFailure::Case::prerequisite);
  EXPECT_EQ(failed.error().failedIndex, kIndex);
  EXPECT_EQ(failed.error().actionsAccepted, kPerformed);
  ASSERT_TRUE(failed.error().inspection);
  EXPECT_EQ(failed.error().inspection->kind, ComputerInspectFailure::Case::accessibilityWindowMissing);
  accessibility.setAttribute(application, "AXWindows", Value::elements({window}));

  // The list's position in the scroll area is empty now.
  accessibility.setAttribute(area, "AXChildren", Value::elements({}));
  failed = scroll(below);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ComputerAccessibilityFailure::Case::prerequisite);
  EXPECT_EQ(failed.error().inspection->kind, ComputerInspectFailure::Case::elementUnavailable);
  accessibility.setAttribute(area, "AXChildren", Value::elements({list}));

  // The page action itself fails: that failure, not the next container.
  accessibility.setActionEffect(list, "AXScrollDownByPage",
                                [] { return platform::AccessibilityResult<void>(std::unexpected(Error::failure)); });
  pages(area, {"AXScrollDownByPage"}, 0.25);
  failed = scroll(below);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, ComputerAccessibilityFailure::Case::operationFailed);
  EXPECT_EQ(failed.error().elementID, "0/0/0");
  EXPECT_TRUE(paged.empty()) << "the scroll area paged after the list failed";
}

TEST_F(RevealPageScrollerTest, ReadsUnderTheCallersDeadlineCappedAtTenSeconds) {
  pages(list, {"AXScrollDownByPage"}, 0.25);
  const auto below = observed(platform::DesktopRect{130, 500, 60, 20});
  const auto before = calls();
  ASSERT_TRUE(scroll(below));
  const auto callsOfAScroll = calls() - before;
  // Calls slow enough that a whole scroll takes longer than the cap but well under a minute.
  const auto latency = std::chrono::nanoseconds(std::chrono::seconds(20)) / callsOfAScroll;
  ASSERT_LT(latency, std::chrono::seconds(2)) << "the target's messaging time-out would end the calls";
  accessibility.setCallLatency(kTarget, latency);
  struct Case {
    std::string name;
    std::chrono::seconds callerBudget;
    std::chrono::seconds readsEnd;
  };
  const std::vector<Case> cases = {{"a minute is capped at ten seconds", std::chrono::minutes(1), std::chrono::seconds(10)},
                                   {"a shorter deadline holds", std::chrono::seconds(4), std::chrono::seconds(4)}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    paged.clear();
    const auto start = clock.now();
    const auto failed = scroll(below, start + testCase.callerBudget);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ComputerAccessibilityFailure::Case::prerequisite);
    ASSERT_TRUE(failed.error().inspection);
    EXPECT_EQ(failed.error().inspection->kind, ComputerInspectFailure::Case::deadlineExceeded);
    EXPECT_GE(clock.now() - start, testCase.readsEnd);
    EXPECT_LE(clock.now() - start, testCase.readsEnd + latency) << "read on past the deadline";
    EXPECT_TRUE(paged.empty());
  }
}

}  // namespace
}  // namespace wayfern
