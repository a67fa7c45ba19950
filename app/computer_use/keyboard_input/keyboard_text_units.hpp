#pragma once
// MacOSComputerKeyboardTextUnit and the split of a text into keys the current layout types and chunks
// that must be injected as Unicode (at most 20 UTF-16 units, a surrogate pair never split).
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace wayfern {

struct MacOSComputerKeyboardPhysicalUnit {
  std::uint16_t keyCode = 0;  // a virtual key code below 128
  std::uint64_t flags = 0;    // one of the eight modifier combinations of the layout search
  std::vector<char16_t> unicode;  // the one unit the key produces
  friend bool operator==(const MacOSComputerKeyboardPhysicalUnit&, const MacOSComputerKeyboardPhysicalUnit&) = default;
};

struct MacOSComputerKeyboardUnicodeUnit {
  std::vector<char16_t> unicode;
  friend bool operator==(const MacOSComputerKeyboardUnicodeUnit&, const MacOSComputerKeyboardUnicodeUnit&) = default;
};

using MacOSComputerKeyboardTextUnit = std::variant<MacOSComputerKeyboardPhysicalUnit, MacOSComputerKeyboardUnicodeUnit>;

// The key that types one UTF-16 unit on the current layout, or nullopt.
using MacOSComputerLayoutKeyLookup = std::function<std::optional<MacOSComputerKeyboardPhysicalUnit>(char16_t)>;

struct MacOSComputerKeyboardTextSplit {
  static constexpr std::size_t kMaximumUnicodeChunk = 20;
  // `text` is UTF-8 (decoded leniently: the request model has validated it).
  static std::vector<char16_t> utf16(std::string_view text);
  static std::vector<MacOSComputerKeyboardTextUnit> splitUnits(const std::vector<char16_t>& text,
                                                               const MacOSComputerLayoutKeyLookup& layoutKey);
};

}  // namespace wayfern
