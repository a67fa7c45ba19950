// On a desktop session of the test's own: a page of the target program's paged list observed through the
// X11 backend (XComposite images, the window list), the session's accessibility bus and Tesseract.
#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "app/computer_use/capture/testing/desktop_capture_fixture.hpp"
#include "app/computer_use/scan_scroll/observation/desktop_scan_scroll_observation_sources.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/files/bounded_regular_file.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/testing/posted_work.hpp"
#include "platform/desktop/window_list_shareable_content.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/desktop/x11/x11_window_screenshotter.hpp"
#include "platform/image_codec/captured_image_decoding.hpp"
#include "platform/process_instance_identity.hpp"
#include "platform/text_recognition/tesseract/tesseract_text_recognizer.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using DesktopObservedPage = std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>;

class ScanScrollPageObserverOnTheDesktop : public testing::DesktopCaptureFixture {
 protected:
  void SetUp() override {
    DesktopCaptureFixture::SetUp();
    if (HasFatalFailure()) return;
    windowResolver_ = std::make_unique<MacOSComputerWindowResolver>(*desktop_, *client_, clock_);
    // Pointer regions only: no element resolution is composed for scroll targets.
    sources_ = std::make_unique<MacOSComputerDesktopScanScrollObservationSources>(MacOSComputerDesktopScanScrollObservationParts{
        .client = *client_,
        .windows = *desktop_,
        .clock = clock_,
        .blocking = blocking_,
        .access = *access_,
        .capture = *capture_,
        .recognizer = *recognizer_,
        .readIdentity = &platform::readProcessInstanceIdentity,
        .treeReader = {.windowResolver = windowResolver_.get(), .scopedRootResolver = {}},
        .targetResolver = {.windowResolver = windowResolver_.get()},
    });
  }

  DesktopObservedPage observe(const ComputerScanScrollRequest& request) {
    const MacOSComputerScanScrollPageObserver observer{sources_.get(), &clock_};
    auto outcome = drive(observer.observe(request, true), "the observation");
    if (!outcome) return std::unexpected(ComputerScanScrollFailure{});
    return std::move(*outcome);
  }
  static ComputerScanScrollRequest wholeWindowRequest(std::uint32_t windowID, const platform::DesktopRect& frame, std::string source) {
    ComputerScanScrollRequest request;
    request.windowID = windowID;
    request.source = std::move(source);
    const ComputerWindowLocalBounds region{0, 0, frame.width, frame.height};
    request.region = ComputerScanScrollPointerRegion{region, {frame.width / 2, frame.height / 2}, ComputerPointerDelivery::backgroundOnly};
    return request;
  }

  std::unique_ptr<MacOSComputerWindowResolver> windowResolver_;
  std::unique_ptr<MacOSComputerDesktopScanScrollObservationSources> sources_;
};

TEST_F(ScanScrollPageObserverOnTheDesktop, APageOfTheListReadByRecognitionHoldsItsVisibleRows) {
  const auto windowID = openedWindow("open-paged list 40 Long list");
  ASSERT_TRUE(windowID);
  const auto frame = listedFrame(*windowID);
  ASSERT_TRUE(frame);
  auto request = wholeWindowRequest(*windowID, *frame, "ocr");

  std::vector<std::string> expected;
  for (int row = 1; row <= 10; ++row) expected.push_back("Item " + std::to_string(row));
  // The region is the whole frame: recognition reads the title in the window manager's title bar too.
  std::vector<std::string> recognised{"Long list"};
  recognised.insert(recognised.end(), expected.begin(), expected.end());
  // GTK paints a moment after the window maps.
  DesktopObservedPage page;
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
       std::chrono::steady_clock::now() < giveUp;) {
    page = observe(request);
    ASSERT_TRUE(page) << foundation::writeJson(page.error().jsonValue()).value_or("?");
    if (page->lineTexts() == recognised) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(page->regionPNG);
  EXPECT_EQ(page->lineTexts(), recognised);
  for (const auto& line : page->locatedLines) {
    EXPECT_EQ(line.source, "ocr");
    EXPECT_GE(line.frame.x, 0);
    EXPECT_LE(line.frame.y + line.frame.height, frame->height);
  }
  EXPECT_EQ(page->identity.process.processID, target_->processID());
  EXPECT_EQ(page->accessibilityFingerprint, "");
  EXPECT_TRUE(page->visualFingerprint);

  // The same rows from the accessibility tree: each row's button and the label inside it.
  request.source = "accessibility";
  const auto read = observe(request);
  ASSERT_TRUE(read) << foundation::writeJson(read.error().jsonValue()).value_or("?");
  auto texts = read->lineTexts();
  const auto repeated = std::ranges::unique(texts);
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::distance(repeated)), expected.size());
  texts.erase(repeated.begin(), repeated.end());
  EXPECT_EQ(texts, expected);
  EXPECT_NE(read->accessibilityFingerprint, "");
}

TEST_F(ScanScrollPageObserverOnTheDesktop, TheScrolledListShowsItsFirstRowsOnDemand) {
  const auto windowID = openedWindow("open-scrolled rows 2000 Rows");
  ASSERT_TRUE(windowID);
  const auto frame = listedFrame(*windowID);
  ASSERT_TRUE(frame);
  const auto request = wholeWindowRequest(*windowID, *frame, "ocr");
  std::vector<std::string> rows;
  for (const auto giveUp = std::chrono::steady_clock::now() + kWaitLimit;
       std::chrono::steady_clock::now() < giveUp;) {
    const auto page = observe(request);
    ASSERT_TRUE(page) << foundation::writeJson(page.error().jsonValue()).value_or("?");
    rows.clear();
    for (const auto& text : page->lineTexts()) {
      if (text.starts_with("Row ")) rows.push_back(text);
    }
    if (rows.size() >= 10) break;
    std::this_thread::sleep_for(200ms);
  }
  // Every row the window shows, in order from the first, as many as fit (at least ten).
  ASSERT_GE(rows.size(), 10u);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "Row %04zu", index + 1);
    EXPECT_EQ(rows[index], expected);
  }
}

// Pages a scan of the target's list captured, read through the desktop's recognition as a scan reads
// them: each row must read as drawn, since a row misread alike on every page that shows it is lost from
// the scan's text and the misread text stands twice.
TEST_F(ScanScrollPageObserverOnTheDesktop, CapturedListPagesReadEveryRowAsDrawn) {
  const struct {
    const char* page;
    int firstRow;
  } cases[] = {
      {"SCAN_LIST_PAGE_ROWS_1381", 1381},  // "Row 1394" read as "Row 1304"
      {"SCAN_LIST_PAGE_ROWS_1821", 1821},  // "Row 1835" read as "Row 1835,"
  };
  for (const auto& [page, firstRow] : cases) {
    SCOPED_TRACE(page);
    const auto bytes = foundation::readBoundedRegularFile(foundation::testing::buildPath(page), 1 << 20);
    ASSERT_TRUE(bytes);
    const auto image = decodeCapturedImage(*bytes);
    ASSERT_TRUE(image);
    const auto texts = drive(sources_->recognizeText(*image), "the recognition");
    ASSERT_TRUE(texts);
    ASSERT_TRUE(*texts);
    std::vector<std::string> rows;
    std::vector<std::string> expected;
    for (const auto& text : **texts) {
      if (text.text.starts_with("Row ")) rows.push_back(text.text);
      // Bounds in the page's own pixels.
      EXPECT_LE(text.bounds.x + text.bounds.width, image->width + 1.0) << text.text;
      EXPECT_LE(text.bounds.y + text.bounds.height, image->height + 1.0) << text.text;
    }
    for (int row = firstRow; row < firstRow + 15; ++row) expected.push_back(fmt::format("Row {:04d}", row));
    EXPECT_EQ(rows, expected);
  }
}

}  // namespace
}  // namespace wayfern
