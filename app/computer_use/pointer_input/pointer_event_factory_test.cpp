#include "app/computer_use/pointer_input/pointer_event_factory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using BuiltType = MacOSComputerPointerEventType;

const MacOSComputerPointerRoute kBuiltRoute{42, 7, {100, 200, 400, 300}, true, {}, true};

// One event as the table writes it: type, screen point, click count, delay, state, button.
struct BuiltEvent {
  BuiltType type;
  double x;
  double y;
  std::int64_t clicks;
  std::uint32_t delay;
  std::optional<std::int64_t> state;
  std::optional<std::int64_t> button;
  friend bool operator==(const BuiltEvent&, const BuiltEvent&) = default;
};

std::vector<BuiltEvent> describedEvents(const std::vector<MacOSComputerWindowAddressedEvent>& events) {
  std::vector<BuiltEvent> rows;
  for (const auto& built : events) {
    rows.push_back({built.event.type, built.route.screenPoint.x, built.route.screenPoint.y, built.event.clickCount,
                    built.delayBeforeMicroseconds, built.privateClickState, built.privateButtonNumber});
  }
  return rows;
}

ComputerPointerAction clickAt(double x, double y, ComputerPointerButton button, std::int64_t count) {
  ComputerPointerAction action;
  action.kind = ComputerPointerAction::Case::click;
  action.point = {x, y};
  action.button = button;
  action.count = count;
  return action;
}

TEST(PointerEventFactory, BuildsEachActionsTimedEvents) {
  ComputerPointerAction move;
  move.point = {5, 6};
  ComputerPointerAction press;
  press.kind = ComputerPointerAction::Case::press;
  press.point = {1, 2};
  press.button = ComputerPointerButton::right;
  press.durationMilliseconds = 700;
  ComputerPointerAction drag;
  drag.kind = ComputerPointerAction::Case::drag;
  drag.from = {10, 10};
  drag.to = {30, 50};
  drag.durationMilliseconds = 301;
  ComputerPointerAction instantDrag = drag;
  instantDrag.durationMilliseconds = 0;
  struct Case {
    std::string name;
    ComputerPointerAction action;
    bool foreground;
    std::vector<BuiltEvent> expected;
  };
  const std::vector<Case> cases{
      {"move", move, true, {{BuiltType::mouseMoved, 105, 206, 0, 0, std::nullopt, 0}}},
      {"double click in the foreground",
       clickAt(10, 20, ComputerPointerButton::left, 2),
       true,
       {{BuiltType::mouseMoved, 110, 220, 1, 0, 1, 0},
        {BuiltType::leftMouseDown, 110, 220, 1, 15'000, 1, 0},
        {BuiltType::leftMouseUp, 110, 220, 1, 150'000, 1, 0},
        {BuiltType::leftMouseDown, 110, 220, 2, 80'000, 2, 0},
        {BuiltType::leftMouseUp, 110, 220, 2, 150'000, 2, 0}}},
      {"middle click in the background",
       clickAt(0, 0, ComputerPointerButton::middle, 1),
       false,
       {{BuiltType::mouseMoved, 100, 200, 1, 0, 1, 2},
        {BuiltType::otherMouseDown, 100, 200, 1, 0, 1, 2},
        {BuiltType::otherMouseUp, 100, 200, 1, 150'000, 1, 2}}},
      {"press",
       press,
       true,
       {{BuiltType::mouseMoved, 101, 202, 1, 0, 1, 1},
        {BuiltType::rightMouseDown, 101, 202, 1, 0, 1, 1},
        {BuiltType::rightMouseUp, 101, 202, 1, 700'000, 1, 1}}},
      {"drag",
       drag,
       true,
       {{BuiltType::mouseMoved, 110, 210, 1, 0, 1, 0},
        {BuiltType::leftMouseDown, 110, 210, 1, 0, 1, 0},
        {BuiltType::leftMouseDragged, 110, 210, 0, 100'333, 0, 0},
        {BuiltType::leftMouseDragged, 120, 230, 0, 100'333, 0, 0},
        {BuiltType::leftMouseDragged, 130, 250, 0, 100'333, 0, 0},
        {BuiltType::leftMouseUp, 130, 250, 1, 0, 1, 0}}},
      {"drag of 0 ms",
       instantDrag,
       true,
       {{BuiltType::mouseMoved, 110, 210, 1, 0, 1, 0},
        {BuiltType::leftMouseDown, 110, 210, 1, 0, 1, 0},
        {BuiltType::leftMouseDragged, 110, 210, 0, 0, 0, 0},
        {BuiltType::leftMouseDragged, 120, 230, 0, 0, 0, 0},
        {BuiltType::leftMouseDragged, 130, 250, 0, 0, 0, 0},
        {BuiltType::leftMouseUp, 130, 250, 1, 0, 1, 0}}},
  };
  for (const auto& test : cases) {
    const auto events = MacOSComputerPointerEventFactory::makeEvents(test.action, kBuiltRoute, test.foreground);
    ASSERT_TRUE(events) << test.name;
    EXPECT_EQ(describedEvents(*events), test.expected) << test.name;
  }
}

TEST(PointerEventFactory, AScrollIsOneWheelEventWithNegatedDeltas) {
  ComputerPointerAction scroll;
  scroll.kind = ComputerPointerAction::Case::scroll;
  scroll.point = {4, 4};
  scroll.deltaY = 120;
  const auto events = MacOSComputerPointerEventFactory::makeEvents(scroll, kBuiltRoute, false);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ(events->front().event.type, BuiltType::scrollWheel);
  EXPECT_EQ(events->front().event.firstWheel, -120);
  EXPECT_EQ(events->front().event.secondWheel, 0);
  EXPECT_FALSE(events->front().privateClickState);
}

TEST(PointerEventFactory, ADownAndItsUpShareANumberThatGrowsAcrossCalls) {
  const auto first = MacOSComputerPointerEventFactory::makeEvents(clickAt(1, 1, ComputerPointerButton::left, 2), kBuiltRoute, true);
  const auto second = MacOSComputerPointerEventFactory::makeEvents(clickAt(1, 1, ComputerPointerButton::left, 1), kBuiltRoute, true);
  ASSERT_TRUE(first && second);
  const auto& events = *first;
  EXPECT_NE(events[0].event.eventNumber, events[1].event.eventNumber);
  EXPECT_EQ(events[1].event.eventNumber, events[2].event.eventNumber);
  EXPECT_EQ(events[3].event.eventNumber, events[4].event.eventNumber);
  EXPECT_LT(*events[4].event.eventNumber, *(*second)[0].event.eventNumber);
}

TEST(PointerEventFactory, ACrossWindowDragEndsInTheDestinationWindow) {
  const MacOSComputerPointerRoute destination{42, 9, {600, 200, 200, 200}, true, {}, true};
  const auto events =
      MacOSComputerPointerEventFactory::makeCrossWindowDragEvents(kBuiltRoute, destination, 0, {10, 10}, {20, 10});
  ASSERT_TRUE(events);
  std::vector<std::uint32_t> windows;
  for (const auto& event : *events) windows.push_back(event.route.windowID);
  EXPECT_EQ(windows, (std::vector<std::uint32_t>{7, 7, 7, 7, 9, 9}));
  EXPECT_EQ((*events)[3].route.screenPoint, (platform::DesktopPoint{365, 210}));
}

}  // namespace
}  // namespace wayfern
