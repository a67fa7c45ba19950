#pragma once
// Reading 32-bit properties (cardinals, atoms, windows) from their replies, with the type checked.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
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

}  // namespace platform
