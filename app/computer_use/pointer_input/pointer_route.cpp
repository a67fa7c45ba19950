#include "app/computer_use/pointer_input/pointer_route.hpp"

namespace wayfern {

MacOSComputerWindowAddressedEventRoute screenPointOf(ComputerPointerPoint point, const MacOSComputerPointerRoute& route) {
  const platform::DesktopPoint screen{route.targetFrame.x + point.x, route.targetFrame.y + point.y};
  const auto& reference = route.usesTargetFrame ? route.targetFrame : route.eventWindowFrame;
  return {route.processID, route.windowID, screen, {screen.x - reference.x, screen.y - reference.y}, route.isOnScreen};
}

}  // namespace wayfern
