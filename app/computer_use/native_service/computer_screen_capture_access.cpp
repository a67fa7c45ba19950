#include "app/computer_use/native_service/computer_screen_capture_access.hpp"

#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {

std::expected<void, std::string> checkScreenCaptureAccess(const std::string& displayName, std::chrono::milliseconds timeout) {
  auto connection = platform::XcbConnection::open(displayName);
  if (!connection) {
    return std::unexpected("Window images cannot be captured: the X display \"" + displayName +
                           "\" cannot be reached (" + connection.error().describe() +
                           "). Capture needs the X11 session Corvane Talvo runs in.");
  }
  auto& display = **connection;
  const auto cookie = xcb_get_image(display.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(), 0, 0, 1, 1, ~0u);
  const auto image = display.reply<xcb_get_image_reply_t>(cookie, std::chrono::steady_clock::now() + timeout);
  if (image) return {};
  std::string why;
  switch (image.error().kind) {
    case platform::X11ReplyError::Kind::protocolError:
      why = "it refused to give out an image (X error " + std::to_string(image.error().errorCode) + ")";
      break;
    case platform::X11ReplyError::Kind::deadlineExceeded: why = "it did not answer in time"; break;
    case platform::X11ReplyError::Kind::connectionLost: why = "the connection to it was lost"; break;
  }
  return std::unexpected("Window images cannot be captured from the X display \"" + displayName + "\": " + why +
                         ". Capture needs an X server that gives window images to its clients.");
}

}  // namespace wayfern
