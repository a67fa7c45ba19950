#pragma once
// SyntheticFocusPosting: events addressed to one process only, which tell it that it is the active
// application and has the focus while another stays in front, and a click aimed at one of its windows
// without moving the pointer. Calls block until the events are sent (at most the call time-out): make
// them on threads of their own.
//
// On X11 such events carry the "sent" flag, and toolkits that read XInput 2 (GTK 4) let neither clicks
// nor keys through: window-addressed clicks are then unavailable (`windowAddressedEventsAvailable`).
#include <cstdint>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

class SyntheticFocusPosting {
 public:
  virtual ~SyntheticFocusPosting() = default;
  // The activation pair: the process becomes active, then the window takes the focus. Reports nothing:
  // a process that is gone simply receives nothing.
  virtual void postApplicationActivation(std::int32_t processID, std::uint32_t windowID) = 0;
  virtual bool windowAddressedEventsAvailable() = 0;
  // A left-button press and release at `windowLocal` (from the window's top-left), `screen` in global
  // top-left coordinates; only where window-addressed events are available.
  virtual void postFocusClick(std::int32_t processID, std::uint32_t windowID, DesktopPoint screen,
                              DesktopPoint windowLocal) = 0;
};

}  // namespace platform
