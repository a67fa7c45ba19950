#include "platform/desktop/x11/x11_window_screenshotter.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <future>

#include "foundation/testing/eventually.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"

namespace platform {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// A 200 x 100 window at (50, 60), blue on its left half and green on its right, under a red window of
// another client that covers all of it.
class X11DesktopWindowImages : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = testing::DesktopSession::start({.windowManager = false, .accessibilityBus = false});
    ASSERT_TRUE(session) << session.error();
    session_ = std::move(*session);
    auto screenshotter = X11WindowScreenshotter::open(session_->displayName(), blocking_);
    ASSERT_TRUE(screenshotter) << screenshotter.error();
    screenshotter_ = std::move(*screenshotter);
    auto connection = XcbConnection::open(session_->displayName());
    ASSERT_TRUE(connection) << connection.error().describe();
    display_ = std::move(*connection);
    auto* raw = display_->raw();
    window_ = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, window_, display_->root(), 50, 60, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(raw, window_);
    fill(window_, 0x0000FF, {0, 0, 100, 100});
    fill(window_, 0x00FF00, {100, 0, 100, 100});
    const auto cover = xcb_generate_id(raw);
    const std::uint32_t values[] = {0xFF0000, 1};
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, cover, display_->root(), 40, 50, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(raw, cover);
    ASSERT_TRUE(display_->reply<xcb_get_geometry_reply_t>(xcb_get_geometry(raw, cover), std::chrono::steady_clock::now() + kWaitLimit));
  }

  void fill(xcb_window_t window, std::uint32_t colour, xcb_rectangle_t rect) {
    const auto gc = xcb_generate_id(display_->raw());
    const std::uint32_t values[] = {colour};
    xcb_create_gc(display_->raw(), gc, window, XCB_GC_FOREGROUND, values);
    xcb_poly_fill_rectangle(display_->raw(), window, gc, 1, &rect);
    xcb_free_gc(display_->raw(), gc);
  }

  std::optional<WindowPixels> capture(WindowScreenshotRequest request) {
    auto answer = std::make_shared<std::promise<std::optional<WindowPixels>>>();
    auto future = answer->get_future();
    screenshotter_->capture(request, [answer](std::optional<WindowPixels> pixels) { answer->set_value(std::move(pixels)); });
    EXPECT_EQ(future.wait_for(kWaitLimit), std::future_status::ready);
    return future.get();
  }

  static std::uint32_t pixelAt(const WindowPixels& pixels, std::uint32_t x, std::uint32_t y) {
    const auto* pixel = pixels.bytes.data() + y * pixels.bytesPerRow + std::size_t{x} * 4;
    return std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
  }

  std::unique_ptr<testing::DesktopSession> session_;
  foundation::BlockingExecutor blocking_{1};
  std::unique_ptr<X11WindowScreenshotter> screenshotter_;
  std::unique_ptr<XcbConnection> display_;
  xcb_window_t window_ = 0;
};

TEST_F(X11DesktopWindowImages, ACoveredWindowGivesItsOwnPixelsWholeOrCut) {
  const auto whole = capture({window_, {50, 60, 200, 100}, 200, 100, std::nullopt});
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->width, 200u);
  ASSERT_EQ(whole->height, 100u);
  EXPECT_EQ(pixelAt(*whole, 10, 10), 0x0000FFu);
  EXPECT_EQ(pixelAt(*whole, 150, 90), 0x00FF00u);

  const auto right = capture({window_, {50, 60, 200, 100}, 60, 40, DesktopRect{120, 30, 60, 40}});
  ASSERT_TRUE(right);
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 60; ++x) ASSERT_EQ(pixelAt(*right, x, y), 0x00FF00u) << x << "," << y;
  }
}

TEST_F(X11DesktopWindowImages, NoImageOfAnUnmappedOrVanishedWindowOrBeyondItsEdges) {
  EXPECT_FALSE(capture({window_, {50, 60, 200, 100}, 201, 100, std::nullopt})) << "beyond the window's edge";
  xcb_unmap_window(display_->raw(), window_);
  ASSERT_TRUE(display_->reply<xcb_get_geometry_reply_t>(xcb_get_geometry(display_->raw(), window_), std::chrono::steady_clock::now() + kWaitLimit));
  EXPECT_FALSE(capture({window_, {50, 60, 200, 100}, 200, 100, std::nullopt})) << "unmapped";
  xcb_destroy_window(display_->raw(), window_);
  xcb_flush(display_->raw());
  EXPECT_FALSE(capture({window_, {50, 60, 200, 100}, 200, 100, std::nullopt})) << "destroyed";
}

}  // namespace
}  // namespace platform
