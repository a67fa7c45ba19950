#pragma once
// For tests: writes a window's WM_STATE as the window manager does when it iconifies a window or brings
// it back, and nothing else (no _NET_WM_STATE change comes with it).
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>

namespace platform::testing {

inline constexpr std::uint32_t kWmStateNormal = 1;
inline constexpr std::uint32_t kWmStateIconic = 3;

inline std::expected<void, std::string> writeWmState(const std::string& displayName, std::uint32_t window,
                                                     std::uint32_t state) {
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return std::unexpected("no connection to " + displayName);
  }
  constexpr const char* kName = "WM_STATE";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
  if (atom == nullptr) {
    xcb_disconnect(connection);
    return std::unexpected(std::string("WM_STATE could not be interned"));
  }
  const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
  xcb_generic_error_t* error = xcb_request_check(
      connection, xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 2, value));
  std::free(atom);
  xcb_disconnect(connection);
  if (error != nullptr) {
    std::free(error);
    return std::unexpected("WM_STATE could not be written on window " + std::to_string(window));
  }
  return {};
}

}  // namespace platform::testing
