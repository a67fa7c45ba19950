#include "app/computer_use/scan_scroll/observation/desktop_scan_scroll_observation_sources.hpp"

#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_recognition_image.hpp"
#include "app/computer_use/text_recognition/recognize_text.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<foundation::Clock::TimePoint>> MacOSComputerDesktopScanScrollObservationSources::scanDeadline() const {
  const auto metrics = co_await currentScanScrollMetrics.current();
  if (!metrics || !*metrics) co_return std::nullopt;
  co_return (*metrics)->deadline();
}

boost::asio::awaitable<std::optional<MacOSComputerScanScrollSurface>> MacOSComputerDesktopScanScrollObservationSources::readSurface(
    std::uint32_t windowID) {
  // Each blocking call is named before its await: g++ 12 destroys a co_await expression's temporaries twice.
  auto reading = parts_.blocking.run([this, windowID]() -> std::optional<MacOSComputerScanScrollSurface> {
    const auto record = readExactWindowRecord(parts_.windows, windowID);
    if (!record) return std::nullopt;
    const auto identity = parts_.readIdentity(record->processID);
    if (!identity) return std::nullopt;
    return MacOSComputerScanScrollSurface{*record, *identity};
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<InspectResult<MacOSComputerVisibleTree>> MacOSComputerDesktopScanScrollObservationSources::readVisibleTree(
    const MacOSComputerTargetWindow& window, const std::optional<ComputerAccessibilityElementID>& scope) {
  const auto deadline = co_await scanDeadline();
  auto reading = parts_.blocking.run([this, window, scope, deadline] {
    return parts_.treeReader.read(window, scope, {parts_.client, parts_.clock, {}, deadline});
  });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<InspectResult<MacOSComputerScanScrollTargetGeometry>>
MacOSComputerDesktopScanScrollObservationSources::resolveScrollTarget(std::uint32_t windowID, const ComputerAccessibilityElementID& element,
                                                                      ComputerSearchDirection direction) {
  const auto deadline = co_await scanDeadline();
  auto resolving = parts_.blocking.run([this, windowID, element, direction, deadline]() -> InspectResult<MacOSComputerScanScrollTargetGeometry> {
    const MacOSComputerSearchEnvironment environment{parts_.client, parts_.windows, parts_.clock, {}, deadline};
    auto target = parts_.targetResolver.resolve(windowID, element, pageScrollDirectionOf(direction), true, std::nullopt, false, environment);
    if (!target) return std::unexpected(std::move(target.error()));
    return MacOSComputerScanScrollTargetGeometry{target->regionEvidence.bounds, target->position};
  });
  co_return co_await std::move(resolving);
}

boost::asio::awaitable<bool> MacOSComputerDesktopScanScrollObservationSources::mayCaptureScreen() {
  auto asking = parts_.blocking.run([this] { return parts_.access.preflight(); });
  co_return co_await std::move(asking);
}

boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>>
MacOSComputerDesktopScanScrollObservationSources::captureWindow(std::uint32_t windowID) {
  co_return co_await parts_.capture.capture(windowID, false, true);
}

boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>>
MacOSComputerDesktopScanScrollObservationSources::recognizeText(const CapturedImage& image) {
  // The minimum text height is a fraction of the image height, the same in the enlarged image.
  auto enlarging = parts_.blocking.run([&image] { return enlargedForRecognition(image); });
  const auto enlarged = co_await std::move(enlarging);
  auto recognizing = wayfern::recognizeText(parts_.recognizer, parts_.blocking, enlarged, kScanPageMinimumTextHeight);
  auto texts = co_await std::move(recognizing);
  if (!texts) co_return texts;
  co_return inOriginalPixels(std::move(*texts));
}

boost::asio::awaitable<std::vector<ComputerWindowLocalBounds>> MacOSComputerDesktopScanScrollObservationSources::readScrollBarFrames(
    std::uint32_t, const ComputerWindowLocalBounds&) {
  co_return std::vector<ComputerWindowLocalBounds>{};
}

}  // namespace wayfern
