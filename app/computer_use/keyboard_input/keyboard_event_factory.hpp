#pragma once
// MacOSComputerKeyboardEventFactory: one keyboard action as the exact list of events the delivery
// posts, each with the pause before it. Flags are the modifier words of the request vocabulary
// (command 0x100000, control 0x40000, option 0x80000, shift 0x20000, function 0x800000); the delivery
// turns them into the modifier keys of the display.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "app/computer_use/keyboard_input/keyboard_text_units.hpp"
#include "app/computer_use/request_model/computer_keyboard_failure.hpp"

namespace wayfern {

namespace keyboard_flags {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;
}  // namespace keyboard_flags

struct MacOSComputerKeyboardEvent {
  enum class Type { flagsChanged, keyDown, keyUp };
  Type type = Type::keyDown;
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  std::vector<char16_t> unicode;  // the text a key event carries; a Unicode chunk when built from one
  bool unicodeChunk = false;      // injected as Unicode, not a key of the layout
  bool fromText = false;          // built from typed text: Option is the layout's third level, not Alt
  std::uint32_t delayBeforeMicroseconds = 0;
  bool restoresPhysicalModifiers = false;
  friend bool operator==(const MacOSComputerKeyboardEvent&, const MacOSComputerKeyboardEvent&) = default;
};

using MacOSComputerKeyboardEventList = std::vector<MacOSComputerKeyboardEvent>;

class MacOSComputerKeyboardEventFactory {
 public:
  static std::uint64_t modifierFlags(const std::vector<ComputerKeyboardModifier>& modifiers);
  // Four events per repetition; `keyUnsupported` when the key names nothing.
  static std::expected<MacOSComputerKeyboardEventList, ComputerKeyboardRoutingFailure> keyPressEvents(
      std::string_view key, const std::vector<ComputerKeyboardModifier>& modifiers, std::int64_t count);
  // Background delivery takes only layout keys: a Unicode unit fails `unicodeTypingRequiresPaste`.
  static std::expected<MacOSComputerKeyboardEventList, ComputerKeyboardRoutingFailure> textEvents(
      const std::vector<MacOSComputerKeyboardTextUnit>& units, ComputerKeyboardDelivery delivery);
};

}  // namespace wayfern
