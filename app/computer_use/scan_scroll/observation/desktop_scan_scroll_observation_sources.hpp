#pragma once
// The reads of a page observation on the desktop: window records from the window server with the owner's
// process instance from /proc, the visible tree and scroll targets over the accessibility client, capture
// access and captures through the capture executor, recognition through the text recogniser. Every
// blocking read runs on the blocking executor, never on the caller's strand.
#include "app/computer_use/input/windows/macos_computer_program_window_binding.hpp"
#include "app/computer_use/native_service/computer_capture_executing.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_sources.hpp"
#include "app/computer_use/search/search_scroll_target.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/screen_capture_access.hpp"
#include "platform/text_recognition/text_recognizer.hpp"

namespace wayfern {

struct MacOSComputerDesktopScanScrollObservationParts {
  platform::AccessibilityClient& client;
  platform::WindowListQueries& windows;
  const foundation::Clock& clock;
  foundation::BlockingExecutor& blocking;
  platform::ScreenCaptureAccess& access;
  ComputerCaptureExecuting& capture;  // this observer's own
  platform::TextRecognizer& recognizer;
  ProcessIdentityReader readIdentity;
  MacOSComputerVisibleTreeReader treeReader;                // messaging timeout 0.5 s
  MacOSComputerSearchScrollTargetResolver targetResolver;   // messaging timeout 0.5 s
};

class MacOSComputerDesktopScanScrollObservationSources final : public MacOSComputerScanScrollObservationSources {
 public:
  // Everything in `parts` outlives the sources.
  explicit MacOSComputerDesktopScanScrollObservationSources(MacOSComputerDesktopScanScrollObservationParts parts)
      : parts_(std::move(parts)) {}

  boost::asio::awaitable<std::optional<MacOSComputerScanScrollSurface>> readSurface(std::uint32_t windowID) override;
  boost::asio::awaitable<InspectResult<MacOSComputerVisibleTree>> readVisibleTree(
      const MacOSComputerTargetWindow& window, const std::optional<ComputerAccessibilityElementID>& scope) override;
  boost::asio::awaitable<InspectResult<MacOSComputerScanScrollTargetGeometry>> resolveScrollTarget(
      std::uint32_t windowID, const ComputerAccessibilityElementID& element, ComputerSearchDirection direction) override;
  boost::asio::awaitable<bool> mayCaptureScreen() override;
  boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> captureWindow(std::uint32_t windowID) override;
  boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeText(const CapturedImage& image) override;
  // The accessibility client offers no hit test at a point, which the walk from the region's centre to
  // its scroll area starts from: no bars are found.
  boost::asio::awaitable<std::vector<ComputerWindowLocalBounds>> readScrollBarFrames(std::uint32_t windowID,
                                                                                     const ComputerWindowLocalBounds& region) override;

 private:
  boost::asio::awaitable<std::optional<foundation::Clock::TimePoint>> scanDeadline() const;

  MacOSComputerDesktopScanScrollObservationParts parts_;
};

}  // namespace wayfern
