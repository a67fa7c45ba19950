#include "app/computer_use/page_scroll/resolved_page_scroll.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "app/computer_use/action_pause/testing/virtual_pause.hpp"

namespace wayfern {
namespace {

using Direction = ComputerAccessibilityPageScrollDirection;
using Method = ComputerAccessibilityScrollMethod;
using ScrollOutcome = ComputerAccessibilityScrollOutcome;
using ScrollFailure = MacOSComputerPageScrollExecutionFailure;
using Position = MacOSComputerScrollPosition;

TEST(PageScrollTolerances, TargetsBoundariesAndMovement) {
  struct Case {
    Direction direction;
    Position position;
    double viewport;
    double content;
    std::optional<double> target;
  };
  const Case cases[] = {
      {Direction::down, {0, 0, 1000}, 300, 1300, 240},   // 1000 × 300 × 0.8 / 1000
      {Direction::up, {100, 0, 1000}, 300, 1300, 0},     // clamped at the start
      {Direction::right, {950, 0, 1000}, 300, 1300, 1000},
      {Direction::down, {0, 0, 1}, 100, 101, 1},         // a page longer than the range moves the whole range
      {Direction::down, {0, 0, 1000}, 300, 300, std::nullopt},  // content that fits has no page
      {Direction::down, {0, 0, 1000}, 0, 300, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pageScrollTargetValue(c.direction, c.position, c.viewport, c.content), c.target)
        << c.position.value << " " << c.viewport << "/" << c.content;
  }

  struct Boundary {
    Direction direction;
    Position position;
    bool atBoundary;
  };
  const Boundary boundaries[] = {
      {Direction::down, {1000, 0, 1000}, true},  {Direction::down, {999.1, 0, 1000}, true},
      {Direction::down, {998.9, 0, 1000}, false}, {Direction::up, {0.9, 0, 1000}, true},
      {Direction::left, {1.1, 0, 1000}, false},  {Direction::right, {0.9999995, 0, 0.0001}, true},
      {Direction::up, {0.0000005, 0, 0.0001}, true},  // the tolerance never falls below 1e-6
  };
  for (const auto& b : boundaries) {
    EXPECT_EQ(isAtPageScrollBoundary(b.position, b.direction), b.atBoundary) << b.position.value;
  }
  EXPECT_DOUBLE_EQ(pageScrollMovementTolerance({0, 0, 1000}), 0.1);
  EXPECT_DOUBLE_EQ(pageScrollMovementTolerance({0, 0, 1}), 0.0001);
  EXPECT_DOUBLE_EQ(pageScrollMovementTolerance({0, 0, 0.001}), 0.000001);
}

class PageScrollTest : public ReaderFixture {
 protected:
  PageScrollTest() {
    area = element("AXScrollArea");
    bar = element("AXScrollBar");
    content = element("AXList");
    accessibility.setAttribute(area, "AXPosition", Value::point({0, 0}));
    accessibility.setAttribute(area, "AXSize", Value::size({400, 300}));
    accessibility.setAttribute(area, "AXVerticalScrollBar", Value::element(bar));
    accessibility.setAttribute(area, "AXContents", Value::elements({content}));
    accessibility.setAttribute(content, "AXPosition", Value::point({0, 0}));
    accessibility.setAttribute(content, "AXSize", Value::size({400, 1300}));
    accessibility.setAttribute(bar, "AXValue", Value::real(0), true);
    accessibility.setAttribute(bar, "AXMinValue", Value::real(0));
    accessibility.setAttribute(bar, "AXMaxValue", Value::real(1000));
  }

  // The scroll bar's page part toward the end, which pages by `step` when pressed.
  Element addPagePart(double step) {
    const auto part = element("AXButton");
    accessibility.setAttribute(part, "AXSubrole", Value::string("AXIncrementPage"));
    accessibility.setAttribute(bar, "AXChildren", Value::elements({part}));
    accessibility.setActions(part, {"AXPress"});
    accessibility.setActionEffect(part, "AXPress", [this, step]() -> platform::AccessibilityResult<void> {
      moveBy(step);
      return {};
    });
    return part;
  }
  void moveBy(double step) {
    const auto value = accessibility.copyAttributeValue(bar, "AXValue");
    accessibility.setAttribute(bar, "AXValue", Value::real(*value->as<double>() + step), true);
  }
  std::vector<MacOSComputerResolvedPageScroll> resolve(Direction direction, const MacOSComputerAccessibilityReader& reader) {
    const auto scrollBar = scrolling.scrollBarElement(direction, area, reader);
    EXPECT_TRUE(scrollBar);
    auto candidates = scrolling.resolve(direction, area, *scrollBar, reader);
    EXPECT_TRUE(candidates);
    return candidates.value_or(std::vector<MacOSComputerResolvedPageScroll>{});
  }
  static std::vector<Method> methods(const std::vector<MacOSComputerResolvedPageScroll>& candidates) {
    std::vector<Method> listed;
    for (const auto& candidate : candidates) listed.push_back(candidate.method);
    return listed;
  }
  static ScrollFailure failure(ScrollFailure::Case kind, Method method) {
    ScrollFailure made;
    made.kind = kind;
    made.method = method;
    return made;
  }

  VirtualActionPause pause{clock};
  MacOSComputerAccessibilityPageScrolling scrolling{AccessibilityOwnProcess{}, pause};
  Element area;
  Element bar;
  Element content;
};

TEST_F(PageScrollTest, CandidatesComeValueThenPagePartThenPageAction) {
  addPagePart(100);
  accessibility.setActions(area, {"AXScrollDownByPage", "AXScrollUpByPage"});
  const auto reader = plainReader();
  const auto down = resolve(Direction::down, reader);
  EXPECT_EQ(methods(down), (std::vector<Method>{Method::value, Method::pageControl, Method::pageAction}));
  EXPECT_EQ(down.front().targetValue, 240);
  EXPECT_EQ(down.front().element, bar);
  // No page part pages toward the start, and a bar whose value cannot be written offers no value page.
  accessibility.setSettable(bar, "AXValue", false);
  EXPECT_EQ(methods(resolve(Direction::up, reader)), std::vector<Method>{Method::pageAction});
  // Content no taller than the viewport has no page to move by.
  accessibility.setSettable(bar, "AXValue", true);
  accessibility.setAttribute(content, "AXSize", Value::size({400, 300}));
  EXPECT_EQ(methods(resolve(Direction::down, reader)), (std::vector<Method>{Method::pageControl, Method::pageAction}));
}

TEST_F(PageScrollTest, AScrollBarWithoutBoundsRunsOverTheUnitRange) {
  accessibility.setAttributeError(bar, "AXMinValue", Error::noValue);
  accessibility.setAttributeError(bar, "AXMaxValue", Error::noValue);
  accessibility.setAttribute(bar, "AXValue", Value::real(0.25), true);
  EXPECT_EQ(MacOSComputerScrollPosition::read(bar, plainReader()), InspectResult<std::optional<Position>>(Position{0.25, 0, 1}));
  accessibility.setAttribute(bar, "AXRole", Value::string("AXSlider"));
  EXPECT_EQ(MacOSComputerScrollPosition::read(bar, plainReader()), InspectResult<std::optional<Position>>(std::nullopt));
}

TEST_F(PageScrollTest, AValueWriteMovesOnePageAndIsReadBack) {
  const auto reader = plainReader();
  const auto performed = scrolling.perform(resolve(Direction::down, reader), Direction::down, reader);
  EXPECT_EQ(performed, (MacOSComputerPageScrollOutcome{ScrollOutcome::moved, 240, Method::value}));
  // The first poll has no predecessor, the next two are stable: three polls, 75 ms.
  EXPECT_EQ(pause.pauses.size(), 3u);
}

TEST_F(PageScrollTest, AtTheEndNothingIsPerformed) {
  accessibility.setAttribute(bar, "AXValue", Value::real(1000), true);
  addPagePart(100);
  const auto reader = plainReader();
  const auto candidates = resolve(Direction::down, reader);
  const auto writes = accessibility.callCount(Call::setAttributeValue);
  EXPECT_EQ(scrolling.perform(candidates, Direction::down, reader),
            (MacOSComputerPageScrollOutcome{ScrollOutcome::atBoundary, 1000, Method::value}));
  EXPECT_EQ(accessibility.callCount(Call::setAttributeValue), writes);
  EXPECT_EQ(accessibility.callCount(Call::performAction), 0u);
}

TEST_F(PageScrollTest, StatusesDecideBetweenNextCandidateFailureAndVerification) {
  struct Case {
    const char* name;
    std::optional<Error> valueWrite;  // what writing the value answers; none: it moves by 240
    std::optional<Error> press;       // what pressing the page part answers after paging by 100
    std::expected<MacOSComputerPageScrollOutcome, ScrollFailure> expected;
  };
  const Case cases[] = {
      {"a rejected write falls through to the page part", Error::attributeUnsupported, std::nullopt,
       MacOSComputerPageScrollOutcome{ScrollOutcome::moved, 100, Method::pageControl}},
      {"a press answered cannot-complete is verified by the position", Error::notImplemented, Error::cannotComplete,
       MacOSComputerPageScrollOutcome{ScrollOutcome::moved, 100, Method::pageControl}},
      {"a write that cannot complete fails", Error::cannotComplete, std::nullopt,
       std::unexpected([] {
         auto made = failure(ScrollFailure::Case::operationFailed, Method::value);
         made.code = platform::accessibilityStatus(Error::cannotComplete);
         return made;
       }())},
      {"a failing press fails", Error::illegalArgument, Error::failure,
       std::unexpected([] {
         auto made = failure(ScrollFailure::Case::operationFailed, Method::pageControl);
         made.code = platform::accessibilityStatus(Error::failure);
         return made;
       }())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    accessibility.setAttribute(bar, "AXValue", Value::real(0), true);
    const auto part = addPagePart(100);
    if (c.valueWrite) {
      accessibility.setWriteEffect(bar, "AXValue", [code = *c.valueWrite](const Value&) -> platform::AccessibilityResult<void> {
        return std::unexpected(code);
      });
    }
    if (c.press) {
      accessibility.setActionEffect(part, "AXPress", [this, code = *c.press]() -> platform::AccessibilityResult<void> {
        if (code == Error::cannotComplete) moveBy(100);
        return std::unexpected(code);
      });
    }
    const auto reader = plainReader();
    EXPECT_EQ(scrolling.perform(resolve(Direction::down, reader), Direction::down, reader), c.expected);
  }
}

TEST_F(PageScrollTest, APageActionWithoutScrollBarsCannotBeVerified) {
  const auto list = element("AXList");
  accessibility.setActions(list, {"AXScrollDownByPage"});
  const auto reader = plainReader();
  EXPECT_EQ(scrolling.availableDirections(list, reader),
            InspectResult<std::vector<Direction>>(std::vector<Direction>{Direction::down}));
  const auto candidates = scrolling.resolve(Direction::down, list, std::nullopt, reader);
  ASSERT_TRUE(candidates);
  EXPECT_EQ(scrolling.perform(*candidates, Direction::down, reader),
            std::unexpected(failure(ScrollFailure::Case::movementUnverified, Method::pageAction)));
  EXPECT_TRUE(pause.pauses.empty()) << "nothing to poll without a position";
}

TEST_F(PageScrollTest, AvailableDirectionsFollowTheScrollBarsAxes) {
  accessibility.setActions(area, {"AXScrollLeftByPage", "AXScrollRightByPage"});
  // The area has a vertical bar only: its horizontal page actions are left out; the value pages both ways.
  EXPECT_EQ(scrolling.availableDirections(area, plainReader()),
            InspectResult<std::vector<Direction>>(std::vector<Direction>{Direction::up, Direction::down}));
}

TEST_F(PageScrollTest, SettlingWaitsForTwoStablePollsOrEndsAfterEight) {
  // The target glides: each pause moves it on by a decreasing step until it stops at 240.
  accessibility.setWriteEffect(bar, "AXValue", [](const Value&) -> platform::AccessibilityResult<void> { return {}; });
  std::vector<double> glide{120, 200, 240, 240, 240, 240};
  std::size_t step = 0;
  pause.afterPause = [&] {
    if (step < glide.size()) accessibility.setAttribute(bar, "AXValue", Value::real(glide[step++]), true);
  };
  auto reader = plainReader();
  EXPECT_EQ(scrolling.perform(resolve(Direction::down, reader), Direction::down, reader),
            (MacOSComputerPageScrollOutcome{ScrollOutcome::moved, 240, Method::value}));
  EXPECT_EQ(pause.pauses.size(), 5u);  // 120, 200, 240, 240 (stable), 240 (stable)

  // A target that never moves is polled eight times, 200 ms in all, and not taken for moved.
  pause.pauses.clear();
  pause.afterPause = {};
  accessibility.setAttribute(bar, "AXValue", Value::real(0), true);
  reader = plainReader();
  const auto start = clock.now();
  EXPECT_EQ(scrolling.perform(resolve(Direction::down, reader), Direction::down, reader),
            std::unexpected(failure(ScrollFailure::Case::movementUnverified, Method::value)));
  EXPECT_EQ(pause.pauses.size(), 8u);
  EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(200));
}

TEST_F(PageScrollTest, NothingStartsAfterTheDeadlineOrWithoutCandidates) {
  const auto reader = plainReader(std::chrono::seconds(1));
  const auto candidates = resolve(Direction::down, reader);
  clock.advance(std::chrono::seconds(2));
  auto expired = failure(ScrollFailure::Case::prerequisite, Method::value);
  expired.inspection = Failure(Failure::Case::deadlineExceeded, kWindow);
  EXPECT_EQ(scrolling.perform(candidates, Direction::down, reader), std::unexpected(expired));
  EXPECT_EQ(scrolling.perform({}, Direction::down, plainReader()),
            std::unexpected(failure(ScrollFailure::Case::unavailable, Method::pageAction)));
}

}  // namespace
}  // namespace wayfern
