#pragma once
// MacOSComputerCaptureExecutor: one window of another application captured as an image at one pixel per
// window point, PNG when text recognition or a lossless image is asked for and JPEG otherwise, with its
// SHA-256 and, when asked, its text lines. The window is read from the server before and after the
// image is taken; an owner or size that changed in between fails the capture. Each of the two platform
// answers (the shareable windows, the image) is awaited for 5 seconds; the first of answer, deadline and
// cancellation decides, later answers are dropped.
//
// Windows of this application are never captured: they are not shareable, whatever the other checks
// say. A minimised window has no image to take (`imageCaptureFailed`).
//
// The executor keeps no state between calls; a call runs on its caller's executor and makes its
// blocking reads (window records, accessibility facts, encoding, recognition) on the blocking pool.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/capture/macos_computer_capture_plan.hpp"
#include "app/computer_use/native_service/computer_capture_executing.hpp"
#include "app/computer_use/input/windows/macos_computer_program_window_binding.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/clock.hpp"
#include "platform/desktop/screen_capture_access.hpp"
#include "platform/desktop/shareable_content.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/window_screenshotter.hpp"
#include "platform/text_recognition/text_recognizer.hpp"

namespace wayfern {

// The accessibility facts of windows (MacOSComputerRelatedWindowAXFacts::read over the accessibility
// client). Blocking.
using CaptureWindowFactsReader = std::function<std::map<std::uint32_t, MacOSComputerRelatedWindowAXFacts>(
    std::span<const MacOSComputerRelatedWindowListRecord> records)>;

struct MacOSComputerCaptureExecutorParts {
  foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  platform::ScreenCaptureAccess& access;
  platform::WindowListQueries& windows;
  platform::ShareableContent& shareableContent;
  platform::WindowScreenshotter& screenshotter;
  platform::TextRecognizer& recognizer;
  CaptureWindowFactsReader readFacts;
  ProcessIdentityReader readIdentity;  // for the bound program window's owner
  std::int32_t ownProcessID = 0;       // this application's process
};

class MacOSComputerCaptureExecutor final : public ComputerCaptureExecuting {
 public:
  static constexpr std::int64_t kPlatformAnswerMilliseconds = 5000;

  // Everything in `parts` outlives the executor.
  explicit MacOSComputerCaptureExecutor(MacOSComputerCaptureExecutorParts parts);

  boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> capture(
      std::uint32_t windowID, bool recognizeText, bool lossless) override;

 private:
  using ShareableWindowMap = std::map<std::uint32_t, platform::ShareableWindow>;

  boost::asio::awaitable<std::expected<MacOSComputerExactWindowRecord, ComputerCaptureFailure>> readSnapshot(std::uint32_t windowID);
  boost::asio::awaitable<std::expected<ShareableWindowMap, ComputerCaptureFailure>> readShareableWindows(std::uint32_t windowID);
  boost::asio::awaitable<std::expected<ComputerCapturedWindow, ComputerCaptureFailure>> captureWindow(
      const MacOSComputerExactWindowRecord& record, const platform::ShareableWindow& shareable, const ShareableWindowMap& windows,
      const std::optional<MacOSComputerProgramWindowBinding>& binding, bool recognizeText, bool lossless);
  struct PlannedCapture {
    MacOSComputerCapturePlan plan;
    ComputerRelatedWindowKind kind = ComputerRelatedWindowKind::unknown;
  };
  boost::asio::awaitable<std::expected<PlannedCapture, ComputerCaptureFailure>> planCapture(
      const MacOSComputerExactWindowRecord& record, const platform::ShareableWindow& shareable);
  boost::asio::awaitable<std::expected<platform::WindowPixels, ComputerCaptureFailure>> takeScreenshot(
      platform::WindowScreenshotRequest request, std::uint32_t targetWindowID);

  MacOSComputerCaptureExecutorParts parts_;
};

}  // namespace wayfern
