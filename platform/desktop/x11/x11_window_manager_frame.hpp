#pragma once
// How the window manager frames a client window: override-redirect from the window's attributes; a
// frame of its own drawing when `_NET_FRAME_EXTENTS` is not all zero (a client-side frame, as GTK 3's
// header bars and GTK 4 draw, asks for none); the title-bar actions it allows from
// `_NET_WM_ALLOWED_ACTIONS`, for either kind of frame.
#include <xcb/xcb.h>

#include <expected>

#include "platform/desktop/window_manager_frames.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

// One exchange on whichever connection asks; a window that does not exist is a protocol error.
std::expected<WindowManagerFrame, X11ReplyError> readWindowManagerFrame(XcbConnection& connection, xcb_window_t window,
                                                                       X11Deadline deadline);

}  // namespace platform
