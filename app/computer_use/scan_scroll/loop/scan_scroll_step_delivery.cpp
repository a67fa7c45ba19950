#include "app/computer_use/scan_scroll/loop/scan_scroll_step_delivery.hpp"

#include "app/computer_use/scan_scroll/loop/scan_scroll_support.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"

namespace wayfern {
namespace {

using Delivered = std::expected<void, ComputerScanScrollFailure>;

ComputerScanScrollFailure changedSurface(std::uint32_t windowID) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::capture;
  failure.capture = ComputerCaptureFailure::of(ComputerCaptureFailure::Case::surfaceChanged, windowID);
  return failure;
}

// Records "scrollMs" from its making to its end, when the task runs inside a scan.
class ScrollTiming {
 public:
  explicit ScrollTiming(std::shared_ptr<MacOSComputerScanScrollMetrics> metrics)
      : metrics_(std::move(metrics)), start_(metrics_ ? metrics_->now() : foundation::Clock::TimePoint{}) {}
  ScrollTiming(const ScrollTiming&) = delete;
  ScrollTiming& operator=(const ScrollTiming&) = delete;
  ~ScrollTiming() {
    if (metrics_) metrics_->record("scrollMs", start_);
  }

 private:
  std::shared_ptr<MacOSComputerScanScrollMetrics> metrics_;
  foundation::Clock::TimePoint start_;
};

}  // namespace

ComputerPointerRequest scanScrollPointerRequest(const ComputerScanScrollRequest& request, double distance,
                                                ComputerPointerPoint point) {
  ComputerPointerAction action;
  action.kind = ComputerPointerAction::Case::scroll;
  action.point = point;
  std::tie(action.deltaX, action.deltaY) = wheelStep(request.direction, distance);
  ComputerPointerRequest pointer;
  pointer.windowID = request.windowID;
  const auto* region = std::get_if<ComputerScanScrollPointerRegion>(&request.region);
  pointer.delivery = region != nullptr ? region->delivery : ComputerPointerDelivery::backgroundOnly;
  pointer.actions.push_back(std::move(action));
  return pointer;
}

boost::asio::awaitable<Delivered> deliverScroll(const MacOSComputerScanScrollScanParts& parts,
                                                const ComputerScanScrollRequest& request,
                                                const MacOSComputerScanScrollPage& page, double distance,
                                                ComputerPointerPoint point) {
  const ScrollTiming timing((co_await currentScanScrollMetrics.current()).value_or(nullptr));
  const auto windowID = request.windowID;
  const auto surface = co_await parts.sources->readSurface(windowID);
  if (!surface || page.identity.windowID != windowID || page.identity.process != surface->identity ||
      surface->record.bounds.width != page.windowFrame.width || surface->record.bounds.height != page.windowFrame.height) {
    co_return std::unexpected(changedSurface(windowID));
  }
  if (const auto* element = std::get_if<ComputerAccessibilityElementID>(&request.region)) {
    auto target = co_await parts.sources->resolveScrollTarget(windowID, *element, request.direction);
    if (!target) {
      ComputerScanScrollFailure failure;
      failure.kind = ComputerScanScrollFailure::Case::inspection;
      failure.inspection = std::move(target.error());
      co_return std::unexpected(std::move(failure));
    }
    if (!(target->bounds == page.bounds)) co_return std::unexpected(changedSurface(windowID));
  }
  auto delivering = parts.blocking->run([executor = parts.pointerExecutor, pointer = scanScrollPointerRequest(request, distance, point)] {
    return executor->execute(pointer, {});
  });
  const auto delivered = co_await std::move(delivering);
  if (!delivered) {
    ComputerScanScrollFailure failure;
    failure.kind = ComputerScanScrollFailure::Case::pointer;
    failure.pointer = delivered.error();
    co_return std::unexpected(std::move(failure));
  }
  co_return Delivered{};
}

}  // namespace wayfern
