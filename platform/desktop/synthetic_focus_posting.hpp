#pragma once
// SyntheticFocusPosting: events addressed to one process only, which tell it that it is the active
// application and has the focus while another stays in front, and a click aimed at one of its windows
// without moving the pointer. Calls block until the events are sent (at most the call time-out): make
// them on threads of their own.
//
// On X11 such events carry the "sent" flag. A toolkit that reads its input through XInput 2 (GTK 3 and
// GTK 4) selects no core button events and takes no sent click; GTK 3 does take the sent focus change.
// Whether a window takes window-addressed clicks is asked of it (`windowAddressedEventsAvailable`).
#include <cstdint>

#include "platform/desktop/desktop_geometry.hpp"

namespace platform {

class SyntheticFocusPosting {
 public:
  virtual ~SyntheticFocusPosting() = default;
  // The activation pair: the process becomes active, then the window takes the focus. Reports nothing:
  // a process that is gone simply receives nothing.
  virtual void postApplicationActivation(std::int32_t processID, std::uint32_t windowID) = 0;
  // Whether a client of the window takes the clicks addressed to it.
  virtual bool windowAddressedEventsAvailable(std::uint32_t windowID) = 0;
  // A left-button press and release at `windowLocal` (from the window's top-left), `screen` in global
  // top-left coordinates; only where window-addressed events are available.
  virtual void postFocusClick(std::int32_t processID, std::uint32_t windowID, DesktopPoint screen,
                              DesktopPoint windowLocal) = 0;
};

}  // namespace platform
