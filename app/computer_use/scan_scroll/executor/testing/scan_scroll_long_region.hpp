#pragma once
// A long list in a window on the virtual clock, for the scan tests: rows "Row 0000", "Row 0001", ...
// every 30 points, drawn as text-like marks, shown 300 points at a time in window 77 (process 4242,
// 400 × 300 points at (100, 200)). It answers the page observer's reads (the window, its pixels, the
// recognised rows on screen, the region's scroll position) and scrolls under the pointer executor's
// wheel actions, which it records. It can ignore scrolls at some points, resize the window after a
// number of scrolls, refuse a scroll, answer scrolls late, and highlight the row under the pointer as a list does on hover
// (the row a scroll arrives over stays highlighted when the content moves on). Recognition reads the
// rows of the image it is given, as an engine does, whatever the list shows by then; it can be made
// slow: each recognition then lasts until a scroll arrives after it began, or a time on the clock.
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/image_encoding/captured_image_encoding.hpp"
#include "app/computer_use/observation/shared/observation_sleep.hpp"
#include "app/computer_use/pointer_input/pointer_executor.hpp"
#include "app/computer_use/scan_scroll/alignment/testing/scan_scroll_alignment_test_pages.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_sources.hpp"

namespace wayfern::testing {

class ScanScrollLongRegion final : public MacOSComputerScanScrollObservationSources, public MacOSComputerPointerExecutor {
 public:
  static constexpr std::uint32_t kWindow = 77;
  static constexpr std::int32_t kProcess = 4242;
  static constexpr double kWidth = 400;
  static constexpr double kHeight = 300;

  explicit ScanScrollLongRegion(std::uint32_t rows)
      : rows_(rows), document_(alignmentDocument(400, rows * kAlignmentRowPitch, [](std::uint32_t line) { return line + 1; })) {}

  static std::string rowText(std::uint32_t row) { return fmt::format("Row {:04d}", row); }
  double maximumOffset() const { return document_.height - kHeight; }

  void scrollTo(double offset) {
    std::lock_guard lock(mutex_);
    offset_ = std::clamp(offset, 0.0, maximumOffset());
  }
  double offset() const {
    std::lock_guard lock(mutex_);
    applyLateMoves();
    return offset_;
  }
  // Scrolls delivered at a point for which this is true move nothing.
  void ignoreScrollsWhere(std::function<bool(const ComputerPointerPoint&)> ignores) { ignores_ = std::move(ignores); }
  void highlightRowsUnderThePointer() { highlights_ = true; }
  // After that many scrolls the window is 20 points taller.
  void resizeAfterScrolls(std::size_t scrolls) { resizeAfter_ = scrolls; }
  // Scrolls from the one with this number (from 1) move the list only once `delay` has passed on `clock`.
  void answerScrollsLate(std::size_t fromNumber, foundation::Clock& clock, foundation::Clock::Duration delay) {
    late_ = {fromNumber, &clock, delay, {}};
  }
  // The scroll with this number (from 1) fails as delivery does.
  void failScroll(std::size_t number) { failingScroll_ = number; }
  std::vector<ComputerPointerRequest> scrolls() const {
    std::lock_guard lock(mutex_);
    return scrolls_;
  }
  // Each recognition waits on `clock` (in steps of 50 ms) until a scroll arrives after it began, for
  // `longest` at most, or until its task is cancelled, which fails it.
  void recognizeOnlyOnceTheNextScrollArrives(foundation::Clock& clock, foundation::Clock::Duration longest) {
    slow_ = {&clock, longest};
  }
  // Called as each recognition begins, with the scrolls delivered so far.
  void whenARecognitionBegins(std::function<void(std::size_t)> begins) { begins_ = std::move(begins); }
  struct Recognitions {
    std::size_t started = 0;
    std::size_t running = 0;
    std::size_t mostAtOnce = 0;
    std::size_t cancelled = 0;
    std::size_t overlappedAScroll = 0;  // a scroll arrived while they ran
  };
  Recognitions recognitions() const {
    std::lock_guard lock(mutex_);
    return recognitions_;
  }

  // MacOSComputerPointerExecutor
  std::expected<void, ComputerPointerFailure> execute(const ComputerPointerRequest& request, const std::stop_token&) const override {
    std::lock_guard lock(mutex_);
    applyLateMoves();
    scrolls_.push_back(request);
    if (scrolls_.size() == failingScroll_) {
      ComputerPointerFailure failure;
      failure.windowID = request.windowID;
      failure.operation = ComputerPointerOperation::scroll;
      return std::unexpected(failure);
    }
    const auto& action = request.actions.front();
    if (highlights_) highlightedRow_ = static_cast<std::int64_t>((offset_ + action.point.y) / kAlignmentRowPitch);
    if (ignores_ && ignores_(action.point)) return {};
    if (late_.clock && scrolls_.size() >= late_.fromNumber) {
      late_.pending.push_back({late_.clock->now() + late_.delay, static_cast<double>(action.deltaY)});
      return {};
    }
    offset_ = std::clamp(offset_ + action.deltaY, 0.0, maximumOffset());
    return {};
  }

  // MacOSComputerScanScrollObservationSources
  boost::asio::awaitable<std::optional<MacOSComputerScanScrollSurface>> readSurface(std::uint32_t windowID) override {
    if (windowID != kWindow) co_return std::nullopt;
    co_return MacOSComputerScanScrollSurface{{kWindow, kProcess, frame(), true, 0}, {kProcess, 1000, 250}};
  }
  boost::asio::awaitable<InspectResult<MacOSComputerVisibleTree>> readVisibleTree(
      const MacOSComputerTargetWindow& window, const std::optional<ComputerAccessibilityElementID>&) override {
    MacOSComputerVisibleTree tree;
    tree.windowID = window.windowID;
    tree.processID = kProcess;
    tree.windowFrame = frame();
    co_return tree;
  }
  boost::asio::awaitable<InspectResult<MacOSComputerScanScrollTargetGeometry>> resolveScrollTarget(
      std::uint32_t, const ComputerAccessibilityElementID&, ComputerSearchDirection) override {
    co_return MacOSComputerScanScrollTargetGeometry{{0, 0, kWidth, kHeight}, MacOSComputerScrollPosition{offset(), 0, maximumOffset()}};
  }
  boost::asio::awaitable<bool> mayCaptureScreen() override { co_return true; }
  boost::asio::awaitable<std::expected<ComputerCaptureExecution, ComputerCaptureFailure>> captureWindow(std::uint32_t windowID) override {
    const auto bounds = frame();
    const auto top = static_cast<std::uint32_t>(std::lround(offset()));
    auto pixels = imageRows(document_, top, static_cast<std::uint32_t>(kHeight));
    if (const auto row = highlighted()) shadeRow(pixels, *row * kAlignmentRowPitch - static_cast<std::int64_t>(top));
    remember(pixels, top);
    if (bounds.height > kHeight) pixels = grownBy(pixels, static_cast<std::uint32_t>(bounds.height - kHeight));
    ComputerCaptureExecution execution;
    execution.target.windowID = windowID;
    execution.target.processID = kProcess;
    execution.target.bounds = {bounds.x, bounds.y, bounds.width, bounds.height};
    execution.target.pngData = encodeCapturedImage(pixels, windowID, ComputerCaptureImageFormat::png).value();
    co_return execution;
  }
  boost::asio::awaitable<std::expected<std::vector<ComputerCaptureOCRText>, std::string>> recognizeText(const CapturedImage& image) override {
    const auto top = offsetOf(image);
    if (!top) co_return std::unexpected(std::string("the image is no capture of the list"));
    std::size_t scrollsBefore = 0;
    {
      std::lock_guard lock(mutex_);
      scrollsBefore = scrolls_.size();
      ++recognitions_.started;
      recognitions_.mostAtOnce = std::max(recognitions_.mostAtOnce, ++recognitions_.running);
    }
    if (begins_) begins_(scrollsBefore);
    bool cancelled = false;
    if (slow_.clock) {
      co_await boost::asio::this_coro::throw_if_cancelled(false);
      const auto until = slow_.clock->now() + slow_.longest;
      while (scrolls().size() == scrollsBefore && slow_.clock->now() < until) {
        if (!co_await observationSleepUntil(*slow_.clock, std::min(until, slow_.clock->now() + std::chrono::milliseconds(50)))) {
          cancelled = true;
          break;
        }
      }
    }
    {
      std::lock_guard lock(mutex_);
      --recognitions_.running;
      if (cancelled) ++recognitions_.cancelled;
      if (scrolls_.size() > scrollsBefore) ++recognitions_.overlappedAScroll;
    }
    if (cancelled) co_return std::unexpected(std::string("recognition cancelled"));
    std::vector<ComputerCaptureOCRText> lines;
    for (std::uint32_t row = 0; row < rows_; ++row) {
      const double y = row * kAlignmentRowPitch + 6 - *top;
      if (y < 0 || y + 18 > kHeight) continue;
      ComputerCaptureOCRText line;
      line.text = rowText(row);
      line.bounds = {10, y, 360, 18};
      line.confidence = 0.95;
      lines.push_back(std::move(line));
    }
    co_return lines;
  }
  boost::asio::awaitable<std::vector<ComputerWindowLocalBounds>> readScrollBarFrames(std::uint32_t,
                                                                                     const ComputerWindowLocalBounds&) override {
    co_return std::vector<ComputerWindowLocalBounds>{};
  }

 private:
  struct LateMove {
    foundation::Clock::TimePoint due;
    double deltaY;
  };
  struct LateScrolls {
    std::size_t fromNumber = 0;
    foundation::Clock* clock = nullptr;
    foundation::Clock::Duration delay{};
    std::vector<LateMove> pending;
  };
  struct SlowRecognition {
    foundation::Clock* clock = nullptr;
    foundation::Clock::Duration longest{};
  };
  // Under the mutex.
  void applyLateMoves() const {
    if (!late_.clock) return;
    const auto now = late_.clock->now();
    std::erase_if(late_.pending, [&](const LateMove& move) {
      if (move.due > now) return false;
      offset_ = std::clamp(offset_ + move.deltaY, 0.0, maximumOffset());
      return true;
    });
  }
  platform::DesktopRect frame() const {
    std::lock_guard lock(mutex_);
    const bool resized = resizeAfter_ && scrolls_.size() >= *resizeAfter_;
    return {100, 200, kWidth, kHeight + (resized ? 20 : 0)};
  }
  // The region the observer crops is the whole list view: its colours name the offset they were taken at
  // (a decoded capture may order its channels otherwise).
  void remember(const CapturedImage& pixels, std::uint32_t top) {
    const auto key = colourKey(pixels);
    std::lock_guard lock(mutex_);
    offsetsByColours_[key] = top;
  }
  std::optional<double> offsetOf(const CapturedImage& image) const {
    const auto key = colourKey(image);
    std::lock_guard lock(mutex_);
    const auto found = offsetsByColours_.find(key);
    if (found == offsetsByColours_.end()) return std::nullopt;
    return found->second;
  }
  static std::size_t colourKey(const CapturedImage& image) {
    const auto rows = std::min<std::size_t>(image.height, static_cast<std::size_t>(kHeight));
    const bool blueFirst = image.layout == CapturedImagePixelLayout::bgrx;
    std::string colours;
    colours.reserve(rows * image.width * 3);
    for (std::size_t y = 0; y < rows; ++y) {
      const auto* row = image.bytes.data() + y * image.bytesPerRow;
      for (std::size_t x = 0; x < image.width; ++x) {
        const auto* pixel = row + x * 4;
        colours.push_back(static_cast<char>(pixel[blueFirst ? 2 : 0]));
        colours.push_back(static_cast<char>(pixel[1]));
        colours.push_back(static_cast<char>(pixel[blueFirst ? 0 : 2]));
      }
    }
    return std::hash<std::string>{}(colours);
  }
  std::optional<std::int64_t> highlighted() const {
    std::lock_guard lock(mutex_);
    return highlightedRow_;
  }
  // The white of one row band (from `top`, window pixels) turned light grey.
  static void shadeRow(CapturedImage& image, std::int64_t top) {
    for (auto y = std::max<std::int64_t>(top, 0); y < std::min<std::int64_t>(top + kAlignmentRowPitch, image.height); ++y) {
      auto* row = image.bytes.data() + y * image.bytesPerRow;
      for (std::size_t x = 0; x < image.bytesPerRow; ++x) {
        if (row[x] == 255) row[x] = 235;
      }
    }
  }
  static CapturedImage grownBy(const CapturedImage& image, std::uint32_t rows) {
    CapturedImage grown = image;
    grown.height += rows;
    grown.bytes.resize(grown.bytesPerRow * grown.height, 255);
    return grown;
  }

  std::uint32_t rows_;
  CapturedImage document_;
  mutable std::mutex mutex_;
  mutable double offset_ = 0;
  mutable std::vector<ComputerPointerRequest> scrolls_;
  std::function<bool(const ComputerPointerPoint&)> ignores_;
  std::optional<std::size_t> resizeAfter_;
  std::size_t failingScroll_ = 0;
  mutable LateScrolls late_;
  bool highlights_ = false;
  mutable std::optional<std::int64_t> highlightedRow_;
  std::unordered_map<std::size_t, double> offsetsByColours_;
  std::function<void(std::size_t)> begins_;
  SlowRecognition slow_;
  Recognitions recognitions_;
};

}  // namespace wayfern::testing
