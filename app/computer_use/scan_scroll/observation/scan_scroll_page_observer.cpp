#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"

#include <cstring>

#include <boost/asio/this_coro.hpp>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_page_lines.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using ObservedPage = std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>;
using CaptureCase = ComputerCaptureFailure::Case;

ComputerScanScrollFailure captureFailed(ComputerCaptureFailure failure) {
  ComputerScanScrollFailure result;
  result.kind = ComputerScanScrollFailure::Case::capture;
  result.capture = failure;
  return result;
}

ComputerScanScrollFailure inspectionFailed(ComputerInspectFailure failure) {
  ComputerScanScrollFailure result;
  result.kind = ComputerScanScrollFailure::Case::inspection;
  result.inspection = std::move(failure);
  return result;
}

// Records `key` with the time since `start` when the scope ends, inside a scan.
class RecordedSpan {
 public:
  RecordedSpan(std::shared_ptr<MacOSComputerScanScrollMetrics> metrics, std::string_view key)
      : metrics_(std::move(metrics)), key_(key), start_(metrics_ ? metrics_->now() : foundation::Clock::TimePoint{}) {}
  RecordedSpan(const RecordedSpan&) = delete;
  RecordedSpan& operator=(const RecordedSpan&) = delete;
  ~RecordedSpan() {
    if (metrics_) metrics_->record(key_, start_);
  }

 private:
  std::shared_ptr<MacOSComputerScanScrollMetrics> metrics_;
  std::string_view key_;
  foundation::Clock::TimePoint start_;
};

boost::asio::awaitable<std::shared_ptr<MacOSComputerScanScrollMetrics>> boundMetrics() {
  co_return (co_await currentScanScrollMetrics.current()).value_or(nullptr);
}

// A second attempt fits: the task runs inside a scan, is not cancelled, and the scan has time left.
boost::asio::awaitable<bool> recoveryAllowed(const std::shared_ptr<MacOSComputerScanScrollMetrics>& metrics) {
  if (!metrics) co_return false;
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  co_return !foundation::isCancelled(cancellation) && metrics->beforeDeadline();
}

bool sameInstance(const MacOSComputerScanScrollSurface& a, const MacOSComputerScanScrollSurface& b) {
  return a.record.windowID == b.record.windowID && a.identity == b.identity;
}

CapturedImage cropped(const CapturedImage& image, const MacOSComputerScanScrollRegionPixels& rect) {
  CapturedImage result;
  result.width = rect.width;
  result.height = rect.height;
  result.layout = image.layout;
  result.bytesPerRow = std::size_t{rect.width} * 4;
  result.bytes.resize(result.bytesPerRow * rect.height);
  for (std::uint32_t row = 0; row < rect.height; ++row) {
    std::memcpy(result.bytes.data() + row * result.bytesPerRow,
                image.bytes.data() + (rect.y + row) * image.bytesPerRow + std::size_t{rect.x} * 4, result.bytesPerRow);
  }
  return result;
}

std::vector<MacOSComputerScanScrollLine> recognisedLines(const std::vector<ComputerCaptureOCRText>& texts,
                                                         const MacOSComputerScanScrollRegionPixels& crop) {
  std::vector<MacOSComputerScanScrollLine> lines;
  lines.reserve(texts.size());
  for (const auto& text : texts) {
    MacOSComputerScanScrollLine line;
    line.text = text.text;
    line.frame = {(text.bounds.x + crop.x) / crop.scaleX, (text.bounds.y + crop.y) / crop.scaleY, text.bounds.width / crop.scaleX,
                  text.bounds.height / crop.scaleY};
    line.confidence = text.confidence;
    line.source = "ocr";
    lines.push_back(std::move(line));
  }
  return lines;
}

ComputerScanScrollFailure scanScrollCaptureFailure(CaptureCase kind, std::uint32_t windowID) {
  return captureFailed(ComputerCaptureFailure::of(kind, windowID));
}

// The region image's recognised lines in window-local points, timed as "ocrMs" inside a scan.
boost::asio::awaitable<std::expected<std::vector<MacOSComputerScanScrollLine>, ComputerScanScrollFailure>>
recognizedRegionLines(const MacOSComputerScanScrollPageObserver& observer, CapturedImage region,
                      MacOSComputerScanScrollRegionPixels crop, std::shared_ptr<MacOSComputerScanScrollMetrics> metrics) {
  const RecordedSpan recognition(std::move(metrics), "ocrMs");
  const auto texts = co_await observer.recognizeRegionText(region);
  if (!texts) {
    ComputerScanScrollFailure failure;
    failure.kind = ComputerScanScrollFailure::Case::observationFailed;
    failure.code = "regionOCRFailed";
    co_return std::unexpected(std::move(failure));
  }
  co_return recognisedLines(*texts, crop);
}

}  // namespace

boost::asio::awaitable<ObservedPage> MacOSComputerScanScrollPageObserver::observe(const ComputerScanScrollRequest& request,
                                                                                 bool includeRecognizedText) const {
  const auto metrics = co_await boundMetrics();
  const RecordedSpan observation(metrics, "observationMs");
  const auto windowID = request.windowID;
  const auto surfaceChanged = scanScrollCaptureFailure(CaptureCase::surfaceChanged, windowID);
  const bool recognisedOnly = request.source == "ocr";

  const auto before = co_await sources->readSurface(windowID);
  if (!before) co_return std::unexpected(surfaceChanged);

  const auto* elementRegion = std::get_if<ComputerAccessibilityElementID>(&request.region);
  MacOSComputerVisibleTree tree;
  if (recognisedOnly) {
    const auto again = co_await sources->readSurface(windowID);
    if (!again) co_return std::unexpected(surfaceChanged);
    tree.windowID = again->record.windowID;
    tree.processID = again->record.processID;
    tree.windowFrame = again->record.bounds;
  } else {
    std::optional<ComputerAccessibilityElementID> scope;
    if (elementRegion) scope = *elementRegion;
    // co_await-temporary: trivial
    auto read = co_await sources->readVisibleTree({windowID, before->record.processID}, scope);
    if (!read) co_return std::unexpected(inspectionFailed(std::move(read.error())));
    tree = std::move(*read);
  }

  ComputerWindowLocalBounds bounds;
  std::optional<MacOSComputerScrollPosition> position;
  if (elementRegion) {
    auto target = co_await sources->resolveScrollTarget(windowID, *elementRegion, request.direction);
    if (!target) co_return std::unexpected(inspectionFailed(std::move(target.error())));
    bounds = target->bounds;
    position = target->position;
  } else {
    bounds = std::get<ComputerScanScrollPointerRegion>(request.region).bounds;
  }

  auto capture = co_await captureRegionWindow(windowID);
  if (!capture) co_return std::unexpected(captureFailed(capture.error()));
  if (!*capture && recognisedOnly) {
    co_return std::unexpected(scanScrollCaptureFailure(CaptureCase::screenCapturePermissionDenied, windowID));
  }

  MacOSComputerScanScrollPage page;
  std::vector<MacOSComputerScanScrollLine> recognised;
  if (*capture) {
    const auto& target = (*capture)->target;
    const auto image = decodeCapturedImage(target.pngData);
    if (!image) co_return std::unexpected(scanScrollCaptureFailure(CaptureCase::imageEncodingFailed, windowID));
    const auto crop = regionPixelRect(bounds, image->width, image->height, target.bounds.width, target.bounds.height);
    if (!crop) co_return std::unexpected(surfaceChanged);
    const auto region = cropped(*image, *crop);
    auto encoded = encodeCapturedImage(region, windowID, ComputerCaptureImageFormat::png);
    if (!encoded) co_return std::unexpected(captureFailed(encoded.error()));
    page.regionPNG = std::move(*encoded);
    page.visualFingerprint =
        MacOSComputerScanScrollVisualFingerprint::reduced(*image, bounds, target.bounds.width, target.bounds.height);
    if (includeRecognizedText && request.source != "accessibility") {
      auto recognizing = recognizedRegionLines(*this, region, *crop, metrics);
      auto lines = co_await std::move(recognizing);
      if (!lines) co_return std::unexpected(std::move(lines.error()));
      recognised = std::move(*lines);
    }
  }
  std::vector<MacOSComputerScanScrollLine> accessibility;
  if (!recognisedOnly) accessibility = collectAccessibilityLines(tree, bounds);

  const auto after = co_await sources->readSurface(windowID);
  if (!after || !sameInstance(*before, *after)) co_return std::unexpected(surfaceChanged);
  if (*capture && ((*capture)->target.bounds.width != tree.windowFrame.width ||
                   (*capture)->target.bounds.height != tree.windowFrame.height)) {
    co_return std::unexpected(surfaceChanged);
  }

  page.locatedLines = mergeLines(std::move(accessibility), recognised);
  page.windowFrame = {tree.windowFrame.x, tree.windowFrame.y, tree.windowFrame.width, tree.windowFrame.height};
  page.identity = {windowID, before->identity};
  if (!recognisedOnly) page.accessibilityFingerprint = makeAccessibilityFingerprint(tree, bounds);
  page.accessibilityTruncated = !recognisedOnly && tree.truncated;
  page.position = position;
  page.bounds = bounds;
  if (*capture) {
    page.scrollBarFrames = co_await sources->readScrollBarFrames(windowID, bounds);
    page.capture = std::move(**capture);
  }
  co_return page;
}

boost::asio::awaitable<ObservedPage> MacOSComputerScanScrollPageObserver::observeSurface(const ComputerScanScrollRequest& request) const {
  const auto windowID = request.windowID;
  const auto surface = co_await sources->readSurface(windowID);
  if (!surface) co_return std::unexpected(scanScrollCaptureFailure(CaptureCase::surfaceChanged, windowID));
  MacOSComputerScanScrollPage page;
  if (const auto* element = std::get_if<ComputerAccessibilityElementID>(&request.region)) {
    auto target = co_await sources->resolveScrollTarget(windowID, *element, request.direction);
    if (!target) co_return std::unexpected(inspectionFailed(std::move(target.error())));
    page.bounds = target->bounds;
    page.position = target->position;
  } else {
    page.bounds = std::get<ComputerScanScrollPointerRegion>(request.region).bounds;
  }
  const auto& frame = surface->record.bounds;
  page.windowFrame = {frame.x, frame.y, frame.width, frame.height};
  page.identity = {windowID, surface->identity};
  co_return page;
}

boost::asio::awaitable<ObservedPage> MacOSComputerScanScrollPageObserver::recognize(const ComputerScanScrollRequest& request,
                                                                                   MacOSComputerScanScrollPage sample) const {
  if (request.source == "accessibility" || !sample.capture) co_return sample;
  const auto windowID = request.windowID;
  const auto& target = sample.capture->target;
  const auto image = decodeCapturedImage(target.pngData);
  if (!image) co_return std::unexpected(scanScrollCaptureFailure(CaptureCase::imageEncodingFailed, windowID));
  const auto crop = regionPixelRect(sample.bounds, image->width, image->height, target.bounds.width, target.bounds.height);
  if (!crop) co_return std::unexpected(scanScrollCaptureFailure(CaptureCase::surfaceChanged, windowID));
  const auto metrics = co_await boundMetrics();
  auto recognizing = recognizedRegionLines(*this, cropped(*image, *crop), *crop, metrics);
  auto lines = co_await std::move(recognizing);
  if (!lines) co_return std::unexpected(std::move(lines.error()));
  // A sample's lines are its accessibility lines alone.
  sample.locatedLines = mergeLines(std::move(sample.locatedLines), *lines);
  co_return sample;
}

boost::asio::awaitable<std::expected<std::optional<ComputerCaptureExecution>, ComputerCaptureFailure>>
MacOSComputerScanScrollPageObserver::captureRegionWindow(std::uint32_t windowID) const {
  const auto metrics = co_await boundMetrics();
  const RecordedSpan capturing(metrics, "captureMs");
  if (!co_await sources->mayCaptureScreen()) co_return std::nullopt;
  const auto beforeIdentity = co_await sources->readSurface(windowID);
  const auto beforeSize = co_await sources->readSurface(windowID);
  for (bool firstAttempt = true;; firstAttempt = false) {
    auto capture = co_await sources->captureWindow(windowID);
    if (capture) co_return std::optional(std::move(*capture));
    const auto failure = capture.error();
    const bool recoverable = failure.kind == CaptureCase::imageCaptureFailed || failure.kind == CaptureCase::surfaceChanged ||
                             failure.kind == CaptureCase::shareableContentUnavailable;
    if (!firstAttempt || !recoverable || !beforeIdentity || !beforeSize || !co_await recoveryAllowed(metrics)) {
      co_return std::unexpected(failure);
    }
    // Only the same process instance behind the same window, at the same size, is worth a second capture.
    const auto identityNow = co_await sources->readSurface(windowID);
    if (!identityNow || !sameInstance(*beforeIdentity, *identityNow)) co_return std::unexpected(failure);
    const auto sizeNow = co_await sources->readSurface(windowID);
    if (!sizeNow || sizeNow->record.bounds.width != beforeSize->record.bounds.width ||
        sizeNow->record.bounds.height != beforeSize->record.bounds.height) {
      co_return std::unexpected(failure);
    }
    metrics->recordOccurrence("captureRecoveryMs");
  }
}

boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>>
MacOSComputerScanScrollPageObserver::recognizeRegionText(const CapturedImage& region) const {
  auto texts = co_await sources->recognizeText(region);
  if (texts) co_return texts;
  const auto metrics = co_await boundMetrics();
  if (!co_await recoveryAllowed(metrics)) co_return texts;
  metrics->recordOccurrence("ocrRecoveryMs");
  co_return co_await sources->recognizeText(region);
}

}  // namespace wayfern
