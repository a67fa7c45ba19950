#include "platform/desktop/permissions/x11_screen_capture_access.hpp"

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

X11ScreenCaptureAccess::X11ScreenCaptureAccess(const std::string& displayName, std::chrono::milliseconds timeout) {
  auto connection = XcbConnection::open(displayName);
  if (!connection) return;
  connection_ = std::move(*connection);
  const auto cookie = xcb_get_image(connection_->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(), 0, 0, 1, 1,
                                    ~std::uint32_t{0});
  connection_->flush();
  rootPixelsReadable_ =
      connection_->reply<xcb_get_image_reply_t>(cookie, std::chrono::steady_clock::now() + timeout).has_value();
}

X11ScreenCaptureAccess::~X11ScreenCaptureAccess() = default;

// What the display lets this client read does not change while the connection lasts.
bool X11ScreenCaptureAccess::preflight() { return rootPixelsReadable_ && !connection_->lost(); }

}  // namespace platform
