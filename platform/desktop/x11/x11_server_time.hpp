#pragma once
// The X server's current time, for requests that carry a timestamp (an EWMH activation): window
// managers treat a request stamped with the server's time as fresh user intent, and one with no time
// as possibly stale. The time is taken from the PropertyNotify that an empty append to a property of
// a window of our own produces. Waits at most until `deadline`.
#include <xcb/xcb.h>

#include <optional>

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

// An unmapped input-only window that reports property changes, made once per connection.
xcb_window_t createServerTimeWindow(XcbConnection& connection);

// nullopt when the notice did not come in time. Other events read meanwhile are dropped: the
// connection must be one that selects nothing else.
std::optional<xcb_timestamp_t> readServerTime(XcbConnection& connection, xcb_window_t timeWindow, X11Deadline deadline);

}  // namespace platform
