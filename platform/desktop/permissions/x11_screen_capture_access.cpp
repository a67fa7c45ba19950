#include "platform/desktop/permissions/x11_screen_capture_access.hpp"

#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {

X11ScreenCaptureAccess::X11ScreenCaptureAccess(const std::string& displayName, std::chrono::milliseconds timeout)
    : timeout_(timeout) {
  if (auto connection = XcbConnection::open(displayName)) connection_ = std::move(*connection);
}

X11ScreenCaptureAccess::~X11ScreenCaptureAccess() = default;

bool X11ScreenCaptureAccess::preflight() {
  if (!connection_ || connection_->lost()) return false;
  const auto cookie = xcb_get_image(connection_->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root(), 0, 0, 1, 1,
                                    ~std::uint32_t{0});
  connection_->flush();
  return connection_->reply<xcb_get_image_reply_t>(cookie, std::chrono::steady_clock::now() + timeout_).has_value();
}

}  // namespace platform
