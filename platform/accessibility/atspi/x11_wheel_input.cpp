#include "platform/accessibility/atspi/x11_wheel_input.hpp"

#include <xcb/xtest.h>

#include <cmath>

#include "platform/desktop/x11/x11_monitors.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

namespace {

// A round trip under the deadline: once it is answered, so is every request sent before it.
bool wheelRoundTrip(XcbConnection& connection, X11Deadline deadline) {
  return connection.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(connection.raw()), deadline).has_value();
}

}  // namespace

std::expected<std::unique_ptr<X11WheelInput>, std::string> X11WheelInput::open(const std::string& displayName,
                                                                               std::chrono::milliseconds timeout) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return std::unexpected("cannot open X display " + displayName + ": " + connection.error().describe());
  // XCB would wait without a limit the first time an XTest request is sent: ask first, under the deadline.
  xcb_prefetch_extension_data((*connection)->raw(), &xcb_test_id);
  if (!wheelRoundTrip(**connection, std::chrono::steady_clock::now() + timeout)) {
    return std::unexpected("the X display " + displayName + " did not answer in time");
  }
  const auto* extension = xcb_get_extension_data((*connection)->raw(), &xcb_test_id);
  if (extension == nullptr || extension->present == 0) {
    return std::unexpected("the X display " + displayName + " offers no XTest extension, which scrolling needs");
  }
  return std::unique_ptr<X11WheelInput>(new X11WheelInput(std::move(*connection), timeout));
}

X11WheelInput::X11WheelInput(std::unique_ptr<XcbConnection> connection, std::chrono::milliseconds timeout)
    : connection_(std::move(connection)), timeout_(timeout) {}

X11WheelInput::~X11WheelInput() = default;

std::expected<void, std::string> X11WheelInput::turn(DesktopPoint at, WheelTurn direction, int notches) {
  std::lock_guard lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  const auto layout = readMonitorLayout(*connection_, deadline);
  if (!layout) return std::unexpected(std::string("the X server did not tell its monitors in time"));
  const auto origin = layout->origin();
  xcb_connection_t* raw = connection_->raw();
  xcb_test_fake_input(raw, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, connection_->root(),
                      static_cast<std::int16_t>(std::lround(at.x + origin.x)),
                      static_cast<std::int16_t>(std::lround(at.y + origin.y)), 0);
  const auto button = static_cast<std::uint8_t>(direction);
  for (int notch = 0; notch < notches; ++notch) {
    xcb_test_fake_input(raw, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(raw, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  }
  if (!wheelRoundTrip(*connection_, deadline)) {
    return std::unexpected(std::string("the X server did not take the wheel events in time"));
  }
  return {};
}

}  // namespace platform
