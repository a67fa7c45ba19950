#pragma once
// Reading properties from their replies, with the type checked: 32-bit ones (cardinals, atoms,
// windows), the texts clients set and the extents window managers and toolkits set.
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The outcome of one property read: absent (the window has no such property), of another type or
// format than asked, or the values.
struct X11PropertyValues {
  enum class State { absent, wrongType, present };
  State state = State::absent;
  std::vector<std::uint32_t> values;

  bool present() const { return state == State::present; }
  std::optional<std::uint32_t> first() const {
    if (!present() || values.empty()) return std::nullopt;
    return values.front();
  }
};

// Asks for up to `maximumValues` 32-bit values of `type` (XCB_ATOM_ANY for any type).
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type, std::uint32_t maximumValues = 64);
X11PropertyValues propertyValues(const xcb_get_property_reply_t* reply, xcb_atom_t type);

// The bytes of an 8-bit property of that type; nothing when absent or of another type.
std::optional<std::string> propertyText(const xcb_get_property_reply_t* reply, xcb_atom_t type);
// The class half of WM_CLASS ("instance\0class\0"); nothing when absent, malformed or empty.
std::optional<std::string> windowClassOf(const xcb_get_property_reply_t* reply);
// Left, right, top, bottom of a frame extents property (_NET_FRAME_EXTENTS, _GTK_FRAME_EXTENTS); zeros
// when absent or malformed.
std::array<double, 4> frameExtentsOf(const X11PropertyValues& values);

}  // namespace platform
