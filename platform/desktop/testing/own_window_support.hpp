#pragma once
// For the test windows of the test's own process (own_process_window.hpp, own_process_panel.hpp): a
// connection of their own to the session's display, the wait for a window to show, and the character a
// key press typed, read through the core keyboard mapping (letters, digits and the space have keys of
// their own, which typing tools leave as they are; other keys give nothing).
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <string>

namespace platform::testing {

// The error says why the display cannot be reached.
std::expected<xcb_connection_t*, std::string> connectOwnWindow(const std::string& displayName);
// Waits up to 5 s until the window is viewable (the window manager maps a managed one once framed).
bool awaitViewable(xcb_connection_t* connection, xcb_window_t window);
std::string typedCharacter(xcb_connection_t* connection, std::uint8_t keycode);

}  // namespace platform::testing
