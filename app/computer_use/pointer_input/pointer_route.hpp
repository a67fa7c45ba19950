#pragma once
// Where the events of one pointer action go: the owner and the event window of a target window, the
// target's frame, and the conversion of window-local points (offsets from the target frame's top-left
// corner) into screen points and points local to the event window.
#include <cstdint>

#include "app/computer_use/request_model/computer_keyboard_request.hpp"
#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

struct MacOSComputerPointerRoute {
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;  // the event window
  platform::DesktopRect targetFrame;
  bool isOnScreen = false;
  platform::DesktopRect eventWindowFrame;  // zero when the event window is the target
  bool usesTargetFrame = true;
  friend bool operator==(const MacOSComputerPointerRoute&, const MacOSComputerPointerRoute&) = default;
};

struct MacOSComputerWindowAddressedEventRoute {
  std::int32_t processID = 0;
  std::uint32_t windowID = 0;
  platform::DesktopPoint screenPoint;
  platform::DesktopPoint windowLocalPoint;
  bool targetIsOnScreen = false;
  friend bool operator==(const MacOSComputerWindowAddressedEventRoute&,
                         const MacOSComputerWindowAddressedEventRoute&) = default;
};

MacOSComputerWindowAddressedEventRoute screenPointOf(ComputerPointerPoint point, const MacOSComputerPointerRoute& route);

// The containment test of pointer targets: the far edges are outside.
inline bool frameContains(const platform::DesktopRect& frame, platform::DesktopPoint point) {
  return point.x >= frame.x && point.y >= frame.y && point.x < frame.maxX() && point.y < frame.maxY();
}

}  // namespace wayfern
