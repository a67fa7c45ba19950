#pragma once
// Another application's window as the window server names it.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct WindowIdentity {
  std::uint32_t windowID = 0;  // window-server number of the window
  std::int32_t processID = 0;  // process that owns the window
  friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;
};

// {"windowID": unsigned 32-bit, "processID": signed 32-bit}: kept in the thread-window binding file.
foundation::Json toJSON(const WindowIdentity& identity);
foundation::Decoded<WindowIdentity> fromJSON(const foundation::Json& json, foundation::JsonTag<WindowIdentity>);

}  // namespace wayfern

template <>
struct std::hash<wayfern::WindowIdentity> {
  std::size_t operator()(const wayfern::WindowIdentity& identity) const noexcept {
    // Both numbers fit one 64-bit word side by side, so distinct identities never share a key.
    const std::uint64_t packed =
        (std::uint64_t{identity.windowID} << 32) | static_cast<std::uint32_t>(identity.processID);
    return std::hash<std::uint64_t>{}(packed);
  }
};
