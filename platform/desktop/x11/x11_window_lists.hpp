#pragma once
// The per-window readings the whole-list answers need beyond the window facts and texts: which desktop
// each client is on, and the window manager's stacking list.
#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

// `_NET_WM_DESKTOP` of a window on every desktop.
inline constexpr std::uint32_t kX11AllDesktops = 0xFFFFFFFF;

// One `_NET_WM_DESKTOP` per window, in order; none when the window has none (or is gone).
std::expected<std::vector<std::optional<std::uint32_t>>, X11ReplyError> readWindowDesktops(
    XcbConnection& connection, std::span<const xcb_window_t> windows, X11Deadline deadline);

// The root's `_NET_CLIENT_LIST_STACKING`, bottom to top as the window manager keeps it.
std::expected<std::vector<xcb_window_t>, X11ReplyError> readStackingClientList(XcbConnection& connection,
                                                                               X11Deadline deadline);

}  // namespace platform
