// End to end on a desktop session of the test's own: the target program's windows captured through the
// X11 backend (XComposite images, the inventory's window list), their accessibility facts read over the
// session's accessibility bus and their text recognised by Tesseract.
#include "app/computer_use/capture/macos_computer_capture_executor.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/capture/testing/desktop_capture_fixture.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/desktop/x11/xcb_connection.hpp"
#include "platform/process_instance_identity.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using CapturedOutcome = std::expected<ComputerCaptureExecution, ComputerCaptureFailure>;

std::size_t colouredPixels(const testing::DecodedImage& image, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::size_t count = 0;
  for (std::size_t pixel = 0; pixel < std::size_t{image.width} * image.height; ++pixel) {
    const auto* rgba = image.rgba.data() + pixel * 4;
    if (rgba[0] == red && rgba[1] == green && rgba[2] == blue) ++count;
  }
  return count;
}

class CaptureExecutorOnTheDesktop : public testing::DesktopCaptureFixture {
 protected:
  CapturedOutcome capture(std::uint32_t windowID, bool recognizeText, bool lossless) {
    auto outcome = drive(capture_->capture(windowID, recognizeText, lossless), "the capture");
    if (!outcome) return std::unexpected(ComputerCaptureFailure::of(ComputerCaptureFailure::Case::cancelled, windowID));
    return std::move(*outcome);
  }
};

TEST_F(CaptureExecutorOnTheDesktop, ACoveredWindowGivesItsOwnPixelsAndItsLinesInReadingOrder) {
  const auto window = target_->command("open-lines lines Quarterly report|Budget overview|Final summary");
  ASSERT_TRUE(window) << window.error();
  const auto windowID = static_cast<std::uint32_t>(std::stoul(window->substr(window->rfind(' ') + 1)));
  const auto frame = listedFrame(windowID);
  ASSERT_TRUE(frame);
  const auto bounds = *frame;

  // GTK paints a moment after the window maps.
  bool painted = false;
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
       !painted && std::chrono::steady_clock::now() < giveUp;) {
    const auto early = capture(windowID, false, true);
    ASSERT_TRUE(early) << early.error().code();
    const auto image = testing::decodePng(early->target.pngData);
    ASSERT_TRUE(image);
    painted = colouredPixels(*image, 0xFF, 0xFF, 0xFF) > std::size_t{image->width} * image->height / 2;
    if (!painted) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(painted) << "the target never painted its window";

  // A red window of our own over the target's left half, above everything the window manager places.
  auto connection = platform::XcbConnection::open(session_->displayName());
  ASSERT_TRUE(connection) << connection.error().describe();
  auto& display = **connection;
  const auto cover = xcb_generate_id(display.raw());
  const std::uint32_t values[] = {0xFF0000, 1};
  xcb_create_window(display.raw(), XCB_COPY_FROM_PARENT, cover, display.root(), static_cast<std::int16_t>(bounds.x),
                    static_cast<std::int16_t>(bounds.y), static_cast<std::uint16_t>(bounds.width / 2),
                    static_cast<std::uint16_t>(bounds.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(display.raw(), cover);
  ASSERT_TRUE(display.reply<xcb_get_geometry_reply_t>(xcb_get_geometry(display.raw(), cover), std::chrono::steady_clock::now() + kWaitLimit));

  const auto outcome = capture(windowID, true, false);
  ASSERT_TRUE(outcome) << outcome.error().code();
  const auto& captured = outcome->target;
  EXPECT_EQ(captured.imageFormat, ComputerCaptureImageFormat::png);
  EXPECT_EQ(captured.processID, target_->processID());
  std::ofstream(session_->directory() / "covered-window-capture.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(captured.pngData.data()), static_cast<std::streamsize>(captured.pngData.size()));
  const auto decoded = testing::decodePng(captured.pngData);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(bounds.width));
  EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(bounds.height));
  EXPECT_EQ(colouredPixels(*decoded, 0xFF, 0, 0), 0u) << "the covering window shows in the capture";
  EXPECT_GT(colouredPixels(*decoded, 0xFF, 0xFF, 0xFF), std::size_t{decoded->width} * decoded->height / 2);

  ASSERT_FALSE(captured.ocr.failed);
  std::vector<std::string> texts;
  for (const auto& line : captured.ocr.texts) {
    texts.push_back(line.text);
    EXPECT_GE(line.bounds.x, 0);
    EXPECT_LE(line.bounds.x + line.bounds.width, bounds.width);
    EXPECT_LE(line.bounds.y + line.bounds.height, bounds.height);
    EXPECT_GT(line.confidence, 0.5);
  }
  ASSERT_EQ(texts, (std::vector<std::string>{"Quarterly report", "Budget overview", "Final summary"}));
  EXPECT_LT(captured.ocr.texts[0].bounds.y, captured.ocr.texts[1].bounds.y);
  EXPECT_GE(captured.ocr.texts[0].bounds.y, 20);  // below the window's top margin of 30 points, give or take the glyphs
}

TEST_F(CaptureExecutorOnTheDesktop, AMinimisedWindowHasNoImage) {
  const auto window = target_->openWindow("small", "Small", true);
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(listedFrame(*window));
  ASSERT_TRUE(capture(*window, false, false)) << "the shown window is captured";
  ASSERT_TRUE(target_->expectOk("minimize small"));
  // The window manager unmaps it a moment later.
  CapturedOutcome outcome;
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit; std::chrono::steady_clock::now() < giveUp;) {
    outcome = capture(*window, false, false);
    if (!outcome) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageCaptureFailed, *window));
}

}  // namespace
}  // namespace wayfern
