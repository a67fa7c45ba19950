#pragma once
// WindowAddressedKeys: key presses and releases addressed to one window, which reach its client while
// the keyboard focus stays where it is. Calls block until the server has the event (at most the call
// time-out): make them on threads of their own.
//
// On X11 they are sent core key events. Only a client that reads core key events takes them; a toolkit
// that reads its keys through XInput 2 (GTK 3 and GTK 4) selects none on its windows and drops sent
// ones, so such a window does not take window-addressed keys (`takesKeys`).
#include <cstdint>

namespace platform {

class WindowAddressedKeys {
 public:
  virtual ~WindowAddressedKeys() = default;
  // Whether a client of the window reads the key events addressed to it.
  virtual bool takesKeys(std::uint32_t windowID) = 0;
  // One press or release of the X keycode with the X modifier mask it is read with; false when the
  // server did not confirm it in time.
  virtual bool postKey(std::uint32_t windowID, std::uint8_t keycode, std::uint16_t modifierState, bool press) = 0;
};

}  // namespace platform
