#pragma once
// MacOSComputerKeyboardKeyResolver: key names of the model's requests to the virtual key codes of the
// ANSI keyboard (positions, not characters), which the delivery maps to the keys of the layout.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wayfern {

struct MacOSComputerResolvedKey {
  std::uint16_t keyCode = 0;
  bool shifted = false;  // a name of the shifted-symbol table: the key is typed with Shift
  friend bool operator==(const MacOSComputerResolvedKey&, const MacOSComputerResolvedKey&) = default;
};

class MacOSComputerKeyboardKeyResolver {
 public:
  // Lower-cased, every "_" removed: "Page_Down" names "pagedown".
  static std::string normalise(std::string_view key);
  // The shifted-symbol table first, then the named keys; nullopt when neither names the key.
  static std::optional<MacOSComputerResolvedKey> resolve(std::string_view key);
};

}  // namespace wayfern
