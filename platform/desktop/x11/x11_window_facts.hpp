#pragma once
// What the X server and the window manager say about windows, read for many windows in one pipelined
// exchange (every request sent, then every reply awaited under one deadline).
#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "platform/desktop/desktop_geometry.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/window_levels.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

// Minimised as window managers mark it: WM_STATE IconicState (ICCCM) or `_NET_WM_STATE_HIDDEN`; they
// set the two apart.
bool isMinimizedWindow(const X11Atoms& atoms, std::span<const xcb_atom_t> states, std::optional<std::uint32_t> wmState);

struct X11WindowFacts {
  xcb_window_t window = 0;
  // Client area plus the window manager's frame (less a client-side shadow), root coordinates.
  DesktopRect outerFrame;
  // Left, right, top, bottom of the shadow a client-drawn frame casts (`_GTK_FRAME_EXTENTS`); zeros without.
  std::array<double, 4> clientShadow{};
  bool viewable = false;
  bool overrideRedirect = false;
  // The process as the server knows its client (X-Resource); never what the client claims.
  std::optional<std::int32_t> ownerProcessID;
  std::vector<xcb_atom_t> states;
  std::optional<std::uint32_t> wmState;  // WM_STATE's state, when the window manager set one
  std::vector<xcb_atom_t> types;
  double alpha = 1;
};

// The facts of each window that exists, in the order asked; a window that does not exist (any more)
// is left out. Fails only when the connection breaks or the deadline passes.
std::expected<std::vector<X11WindowFacts>, X11ReplyError> readWindowFacts(XcbConnection& connection,
                                                                          std::span<const xcb_window_t> windows,
                                                                          X11Deadline deadline);

// The process of an X client, named by any resource id of it (X-Resource).
std::expected<std::optional<std::int32_t>, X11ReplyError> readClientProcessID(XcbConnection& connection,
                                                                              std::uint32_t resource,
                                                                              X11Deadline deadline);
// The processes of several clients, asked together so they cost one round trip; in the order asked.
std::vector<std::expected<std::optional<std::int32_t>, X11ReplyError>> readClientProcessIDs(
    XcbConnection& connection, std::span<const std::uint32_t> resources, X11Deadline deadline);

// The layer of the window's EWMH type and state (see window_levels.hpp).
bool isDesktopWindow(const XcbConnection& connection, const X11WindowFacts& facts);
std::int64_t windowLayer(const XcbConnection& connection, const X11WindowFacts& facts);

// The window's record: bounds in window-server coordinates, shifted so that the primary monitor's
// top-left corner (`origin`, root coordinates) is (0, 0). The owner is left out when unknown, so the
// record fails decoding instead of naming a process it cannot prove.
RecordValue windowRecord(const XcbConnection& connection, const X11WindowFacts& facts, DesktopPoint origin);

}  // namespace platform
