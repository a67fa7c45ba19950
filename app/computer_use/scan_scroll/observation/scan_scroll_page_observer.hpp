#pragma once
// MacOSComputerScanScrollPageObserver: the present state of one scan region as one page: the window and
// process instance, where the region lies, its pixels as PNG, its text lines (accessibility, recognised
// or both, as the request's source says), two fingerprints, its scroll position and scroll bars. One
// call is one observation; nothing is kept between calls. Inside a scan (its metrics bound to the task)
// every observation records its time, and a failed capture or recognition is tried once more while the
// scan has time left.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_scan_scroll_request.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_page.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_sources.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct MacOSComputerScanScrollPageObserver {
  // Both outlive the observer; the sources hold a capture executor of this observer's own.
  MacOSComputerScanScrollObservationSources* sources = nullptr;
  foundation::Clock* clock = nullptr;

  // Runs on the caller's executor. `includeRecognizedText` lets sources "ocr" and "combined" recognise text.
  boost::asio::awaitable<std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>> observe(
      const ComputerScanScrollRequest& request, bool includeRecognizedText) const;

  // The region's surface alone: the window and its process instance, the window's frame, where the region
  // lies and its scroll position, without pixels or text (what a check before a scroll compares). A
  // window or process that cannot be read fails as a changed surface.
  boost::asio::awaitable<std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>> observeSurface(
      const ComputerScanScrollRequest& request) const;

  // `sample`, a page this observer read without recognised text, with the text of the region image it
  // captured: a settled page is its last sample, not one more capture. Unchanged for source
  // "accessibility" or without a capture.
  boost::asio::awaitable<std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>> recognize(
      const ComputerScanScrollRequest& request, MacOSComputerScanScrollPage sample) const;

  // The window captured, with one recovery inside a scan; nothing without capture permission.
  boost::asio::awaitable<std::expected<std::optional<ComputerCaptureExecution>, ComputerCaptureFailure>> captureRegionWindow(
      std::uint32_t windowID) const;
  // Recognition of the region image, with one recovery inside a scan.
  boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeRegionText(
      const CapturedImage& region) const;
};

}  // namespace wayfern
