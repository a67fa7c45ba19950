#include "app/computer_use/pointer_input/pointer_event_factory.hpp"

#include <limits>
#include <mutex>

namespace wayfern {

namespace {

using EventType = MacOSComputerPointerEventType;
using FactoryReason = ComputerPointerRoutingFailure::Case;

std::int64_t buttonIndex(ComputerPointerButton button) {
  switch (button) {
    case ComputerPointerButton::left: return 0;
    case ComputerPointerButton::right: return 1;
    case ComputerPointerButton::middle: return 2;
  }
  return 0;
}

EventType downType(ComputerPointerButton button) {
  switch (button) {
    case ComputerPointerButton::left: return EventType::leftMouseDown;
    case ComputerPointerButton::right: return EventType::rightMouseDown;
    case ComputerPointerButton::middle: return EventType::otherMouseDown;
  }
  return EventType::leftMouseDown;
}

EventType upType(ComputerPointerButton button) { return *releaseTypeOf(downType(button)); }

std::uint32_t milliseconds(std::int64_t value) { return static_cast<std::uint32_t>(value * 1000); }

// Events under construction: a counter that ran out fails the whole action.
class EventList {
 public:
  std::optional<std::uint64_t> number() {
    const auto next = MacOSComputerPointerEventFactory::nextEventNumber();
    if (!next) failed_ = true;
    return next;
  }
  void add(EventType type, const MacOSComputerWindowAddressedEventRoute& route, std::int64_t clickCount,
           std::uint32_t delay, std::optional<std::int64_t> state, std::optional<std::int64_t> button,
           std::optional<std::uint64_t> eventNumber) {
    MacOSComputerPointerEvent event;
    event.type = type;
    event.location = route.screenPoint;
    event.windowID = route.windowID;
    event.clickCount = clickCount;
    event.buttonNumber = button.value_or(0);
    event.eventNumber = eventNumber;
    events_.push_back({event, route, delay, state, button});
  }
  MacOSComputerPointerEvents finish() {
    if (failed_) return std::unexpected(ComputerPointerRoutingFailure(FactoryReason::eventCreationFailed));
    return std::move(events_);
  }

 private:
  std::vector<MacOSComputerWindowAddressedEvent> events_;
  bool failed_ = false;
};

std::mutex counterLock;
std::uint64_t counterValue = 0;

}  // namespace

std::optional<std::uint64_t> MacOSComputerPointerEventFactory::nextEventNumber() {
  const std::lock_guard lock(counterLock);
  if (counterValue == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return counterValue++;
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makeEvents(const ComputerPointerAction& action,
                                                                        const MacOSComputerPointerRoute& route,
                                                                        bool foreground) {
  switch (action.kind) {
    case ComputerPointerAction::Case::move: {
      EventList events;
      const auto number = events.number();
      events.add(EventType::mouseMoved, screenPointOf(action.point, route), 0, 0, std::nullopt, 0, number);
      return events.finish();
    }
    case ComputerPointerAction::Case::click:
      return makeClickEvents(action.button, action.count, route, foreground, action.point);
    case ComputerPointerAction::Case::press:
      return makePressEvents(action.button, action.durationMilliseconds, route, action.point);
    case ComputerPointerAction::Case::drag: return makeDragEvents(action.durationMilliseconds, route, action.from, action.to);
    case ComputerPointerAction::Case::scroll: return makeScrollEvents(action.deltaX, action.deltaY, route, action.point);
  }
  return std::unexpected(ComputerPointerRoutingFailure(FactoryReason::eventCreationFailed));
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makeClickEvents(ComputerPointerButton button,
                                                                             std::int64_t count,
                                                                             const MacOSComputerPointerRoute& route,
                                                                             bool foreground, ComputerPointerPoint point) {
  const auto at = screenPointOf(point, route);
  const auto index = buttonIndex(button);
  EventList events;
  events.add(EventType::mouseMoved, at, 1, 0, 1, index, events.number());
  for (std::int64_t click = 1; click <= count; ++click) {
    const auto number = events.number();
    const std::uint32_t delay =
        click > 1 ? kLaterClickDelayMicroseconds : (foreground ? kForegroundFirstClickDelayMicroseconds : 0);
    events.add(downType(button), at, click, delay, click, index, number);
    events.add(upType(button), at, click, kButtonHoldMicroseconds, click, index, number);
  }
  return events.finish();
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makePressEvents(ComputerPointerButton button,
                                                                             std::int64_t durationMilliseconds,
                                                                             const MacOSComputerPointerRoute& route,
                                                                             ComputerPointerPoint point) {
  const auto at = screenPointOf(point, route);
  const auto index = buttonIndex(button);
  EventList events;
  events.add(EventType::mouseMoved, at, 1, 0, 1, index, events.number());
  const auto number = events.number();
  events.add(downType(button), at, 1, 0, 1, index, number);
  events.add(upType(button), at, 1, milliseconds(durationMilliseconds), 1, index, number);
  return events.finish();
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makeDragEvents(std::int64_t durationMilliseconds,
                                                                            const MacOSComputerPointerRoute& route,
                                                                            ComputerPointerPoint from,
                                                                            ComputerPointerPoint to) {
  return makeCrossWindowDragEvents(route, route, durationMilliseconds, from, to);
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makeCrossWindowDragEvents(
    const MacOSComputerPointerRoute& source, const MacOSComputerPointerRoute& destination,
    std::int64_t durationMilliseconds, ComputerPointerPoint from, ComputerPointerPoint to) {
  const auto start = screenPointOf(from, source);
  const auto end = screenPointOf(to, destination);
  // The midpoint of the two screen points, routed in the source window.
  const ComputerPointerPoint middle{(start.screenPoint.x + end.screenPoint.x) / 2 - source.targetFrame.x,
                                    (start.screenPoint.y + end.screenPoint.y) / 2 - source.targetFrame.y};
  const auto step = milliseconds(durationMilliseconds) / 3;
  EventList events;
  const auto moveNumber = events.number();
  const auto pressNumber = events.number();
  const auto draggedNumber = events.number();
  events.add(EventType::mouseMoved, start, 1, 0, 1, 0, moveNumber);
  events.add(EventType::leftMouseDown, start, 1, 0, 1, 0, pressNumber);
  events.add(EventType::leftMouseDragged, start, 0, step, 0, 0, draggedNumber);
  events.add(EventType::leftMouseDragged, screenPointOf(middle, source), 0, step, 0, 0, draggedNumber);
  events.add(EventType::leftMouseDragged, end, 0, step, 0, 0, draggedNumber);
  events.add(EventType::leftMouseUp, end, 1, 0, 1, 0, pressNumber);
  return events.finish();
}

MacOSComputerPointerEvents MacOSComputerPointerEventFactory::makeScrollEvents(std::int32_t deltaX, std::int32_t deltaY,
                                                                              const MacOSComputerPointerRoute& route,
                                                                              ComputerPointerPoint point) {
  const auto at = screenPointOf(point, route);
  MacOSComputerPointerEvent event;
  event.type = EventType::scrollWheel;
  event.location = at.screenPoint;
  event.windowID = at.windowID;
  event.firstWheel = -deltaY;
  event.secondWheel = -deltaX;
  return std::vector<MacOSComputerWindowAddressedEvent>{{event, at, 0, std::nullopt, std::nullopt}};
}

std::vector<MacOSComputerForegroundEventStep> MacOSComputerPointerEventFactory::foregroundSteps(
    const std::vector<MacOSComputerWindowAddressedEvent>& events) {
  std::vector<MacOSComputerForegroundEventStep> steps;
  steps.reserve(events.size());
  for (const auto& event : events) steps.push_back({event.event, event.route.screenPoint, event.delayBeforeMicroseconds});
  return steps;
}

}  // namespace wayfern
