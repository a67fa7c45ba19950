#include "platform/desktop/x11/x11_server_time.hpp"

#include <poll.h>

#include "foundation/concurrency/call_deadline.hpp"

namespace platform {

xcb_window_t createServerTimeWindow(XcbConnection& connection) {
  const xcb_window_t window = xcb_generate_id(connection.raw());
  const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(connection.raw(), 0, window, connection.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  return window;
}

std::optional<xcb_timestamp_t> readServerTime(XcbConnection& connection, xcb_window_t timeWindow, X11Deadline deadline) {
  xcb_change_property(connection.raw(), XCB_PROP_MODE_APPEND, timeWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                      nullptr);
  connection.flush();
  deadline = foundation::withinBlockingCallDeadline(deadline);
  for (;;) {
    while (auto event = connection.nextEvent()) {
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
      const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (notice->window == timeWindow) return notice->time;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd socket{connection.descriptor(), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(left.count()));
    if (!connection.readAvailable()) return std::nullopt;
  }
}

}  // namespace platform
