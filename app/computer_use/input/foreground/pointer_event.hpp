#pragma once
// MacOSComputerPointerEvent: one mouse or scroll-wheel event as the pointer builders make it and the
// foreground sequence posts it, in global top-left-origin screen points. Types keep the window
// server's numbering, so a down and its up differ by one fixed mapping.
#include <cstdint>
#include <optional>

#include "platform/desktop/desktop_geometry.hpp"

namespace wayfern {

enum class MacOSComputerPointerEventType : std::int32_t {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
};

struct MacOSComputerPointerEvent {
  MacOSComputerPointerEventType type = MacOSComputerPointerEventType::mouseMoved;
  platform::DesktopPoint location;
  std::uint32_t windowID = 0;  // the event window
  std::int64_t clickCount = 0;
  std::int64_t buttonNumber = 0;  // left 0, right 1, middle 2
  std::optional<std::uint64_t> eventNumber;
  std::int32_t firstWheel = 0;  // scroll wheel only: vertical, negative scrolls down
  std::int32_t secondWheel = 0;  // horizontal, negative scrolls right
  friend bool operator==(const MacOSComputerPointerEvent&, const MacOSComputerPointerEvent&) = default;
};

// The up type that releases a down type; nullopt for any other type.
std::optional<MacOSComputerPointerEventType> releaseTypeOf(MacOSComputerPointerEventType type);

}  // namespace wayfern
