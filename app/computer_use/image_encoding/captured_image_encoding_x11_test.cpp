#include "app/computer_use/image_encoding/captured_image_encoding.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>

#include "foundation/testing/eventually.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
// A window of one known colour on a display of our own, read back as the X server hands out images:
// its bytes, taken as `bgrx`, must encode to exactly that colour.
TEST(CapturedImageEncodingOnTheDesktop, AnXServersWindowImageEncodesToItsColours) {
  auto session = platform::testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
  ASSERT_TRUE(session.has_value()) << session.error();
  auto connection = platform::XcbConnection::open((*session)->displayName());
  ASSERT_TRUE(connection.has_value()) << connection.error().describe();
  auto& display = **connection;
  const auto window = xcb_generate_id(display.raw());
  const std::uint32_t colour = 0x3366CC;  // red 0x33, green 0x66, blue 0xCC on a 24-bit TrueColor screen
  const std::uint32_t values[] = {colour};
  xcb_create_window(display.raw(), XCB_COPY_FROM_PARENT, window, display.root(), 0, 0, 40, 30, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(display.raw(), window);
  const auto deadline = [] { return std::chrono::steady_clock::now() + kWaitLimit; };
  // The map is done once the server has answered a later request.
  ASSERT_TRUE(display.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(display.raw(), window), deadline()).has_value());
  xcb_clear_area(display.raw(), 0, window, 0, 0, 0, 0);
  const auto image = display.reply<xcb_get_image_reply_t>(
      xcb_get_image(display.raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 40, 30, ~0u), deadline());
  ASSERT_TRUE(image.has_value());
  const auto* data = xcb_get_image_data(image->get());
  const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image->get()));
  ASSERT_EQ(length, 40u * 30u * 4u);  // 32 bits a pixel, rows unpadded at this width

  const CapturedImage captured{40, 30, 40 * 4, CapturedImagePixelLayout::bgrx, std::vector<std::uint8_t>(data, data + length)};
  const auto png = encodeCapturedImage(captured, window, ComputerCaptureImageFormat::png);
  ASSERT_TRUE(png.has_value());
  const auto decoded = testing::decodePng(*png);
  ASSERT_TRUE(decoded.has_value());
  for (std::size_t pixel = 0; pixel < 40u * 30u; ++pixel) {
    const auto* rgba = decoded->rgba.data() + pixel * 4;
    ASSERT_EQ((std::array<std::uint8_t, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), (std::array<std::uint8_t, 4>{0x33, 0x66, 0xCC, 0xFF}))
        << "pixel " << pixel;
  }
}

}  // namespace
}  // namespace wayfern
