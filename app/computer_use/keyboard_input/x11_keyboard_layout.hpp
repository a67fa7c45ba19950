#pragma once
// MacOSComputerX11KeyboardLayout: the display's current keyboard layout as the text split needs it.
// The virtual key codes of the request vocabulary are positions of the ANSI keyboard; each maps to the
// X keycode of the same position (evdev + 8), and what that key types is read from the server's
// keyboard mapping in the active XKB group, so a German, French or Russian layout types its own
// characters. The search tries no modifiers, Shift, the third level (Option) and Shift with it, keys
// in ascending virtual order; Control is left out, because a Control chord is a shortcut to X toolkits,
// never a character. Read again for every text, so that a layout switch counts at once.
#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/computer_use/keyboard_input/keyboard_text_units.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

class MacOSComputerX11KeyboardLayout {
 public:
  // The X keycode at a virtual key's position; 0 for a virtual key no PC keyboard has.
  static std::uint8_t xKeycode(std::uint16_t virtualKey);

  // Asks for the XKB extension on the connection, as `read` needs; false when the server has none or
  // did not answer by `deadline`.
  static bool useExtension(platform::XcbConnection& connection, platform::X11Deadline deadline);
  // Reads the mapping and the active group, each reply awaited until `deadline`. Fails (with the
  // reason) when the server does not answer or has no keyboard mapping.
  static std::expected<MacOSComputerX11KeyboardLayout, std::string> read(platform::XcbConnection& connection,
                                                                        platform::X11Deadline deadline);

  std::optional<MacOSComputerKeyboardPhysicalUnit> layoutKey(char16_t unit) const;
  // Keycodes of the modifier keys the delivery presses; 0 when the layout has none.
  std::uint8_t shiftKeycode() const { return shift_; }
  std::uint8_t controlKeycode() const { return control_; }
  std::uint8_t altKeycode() const { return alt_; }
  std::uint8_t levelThreeKeycode() const { return levelThree_; }
  std::uint8_t superKeycode() const { return super_; }
  // Keycodes that type nothing on this layout: free to lend to a Unicode character for a while.
  const std::vector<std::uint8_t>& spareKeycodes() const { return spare_; }
  std::uint8_t keysymsPerKeycode() const { return keysymsPerKeycode_; }

 private:
  std::unordered_map<char16_t, MacOSComputerKeyboardPhysicalUnit> typed_;
  std::uint8_t shift_ = 0;
  std::uint8_t control_ = 0;
  std::uint8_t alt_ = 0;
  std::uint8_t levelThree_ = 0;
  std::uint8_t super_ = 0;
  std::vector<std::uint8_t> spare_;
  std::uint8_t keysymsPerKeycode_ = 0;
};

}  // namespace wayfern
