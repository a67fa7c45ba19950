#pragma once
// MacOSComputerPointerEventFactory: the timed events of one pointer action on its route. A click of
// count n is a move then n down/up pairs (the first down 15 ms after the move in the foreground, each
// later one 80 ms after the previous up, each up 150 ms after its down); a press holds the button for
// its duration; a drag passes through from, the midpoint and to over its duration; a scroll is one
// wheel event. Every logical press gets one number from a process-wide counter.
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "app/computer_use/input/foreground/foreground_event_sequence.hpp"
#include "app/computer_use/pointer_input/pointer_route.hpp"
#include "app/computer_use/request_model/computer_pointer_routing_failure.hpp"

namespace wayfern {

struct MacOSComputerWindowAddressedEvent {
  MacOSComputerPointerEvent event;
  MacOSComputerWindowAddressedEventRoute route;
  std::uint32_t delayBeforeMicroseconds = 0;
  std::optional<std::int64_t> privateClickState;
  std::optional<std::int64_t> privateButtonNumber;
  friend bool operator==(const MacOSComputerWindowAddressedEvent&, const MacOSComputerWindowAddressedEvent&) = default;
};

using MacOSComputerPointerEvents = std::expected<std::vector<MacOSComputerWindowAddressedEvent>, ComputerPointerRoutingFailure>;

class MacOSComputerPointerEventFactory {
 public:
  static constexpr std::uint32_t kForegroundFirstClickDelayMicroseconds = 15'000;
  static constexpr std::uint32_t kLaterClickDelayMicroseconds = 80'000;
  static constexpr std::uint32_t kButtonHoldMicroseconds = 150'000;

  // Any case but a drag into another window.
  static MacOSComputerPointerEvents makeEvents(const ComputerPointerAction& action, const MacOSComputerPointerRoute& route,
                                               bool foreground);
  static MacOSComputerPointerEvents makeClickEvents(ComputerPointerButton button, std::int64_t count,
                                                    const MacOSComputerPointerRoute& route, bool foreground,
                                                    ComputerPointerPoint point);
  static MacOSComputerPointerEvents makePressEvents(ComputerPointerButton button, std::int64_t durationMilliseconds,
                                                    const MacOSComputerPointerRoute& route, ComputerPointerPoint point);
  static MacOSComputerPointerEvents makeDragEvents(std::int64_t durationMilliseconds, const MacOSComputerPointerRoute& route,
                                                   ComputerPointerPoint from, ComputerPointerPoint to);
  static MacOSComputerPointerEvents makeCrossWindowDragEvents(const MacOSComputerPointerRoute& source,
                                                              const MacOSComputerPointerRoute& destination,
                                                              std::int64_t durationMilliseconds, ComputerPointerPoint from,
                                                              ComputerPointerPoint to);
  static MacOSComputerPointerEvents makeScrollEvents(std::int32_t deltaX, std::int32_t deltaY,
                                                     const MacOSComputerPointerRoute& route, ComputerPointerPoint point);

  // The next number of the process-wide counter; nullopt once it is exhausted.
  static std::optional<std::uint64_t> nextEventNumber();

  // What the foreground sequence posts: each event at its screen point after its delay.
  static std::vector<MacOSComputerForegroundEventStep> foregroundSteps(
      const std::vector<MacOSComputerWindowAddressedEvent>& events);
};

}  // namespace wayfern
