#include "app/computer_use/scan_scroll/observation/scan_scroll_settler.hpp"

#include <algorithm>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/observation/shared/observation_sleep.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

ComputerScanScrollFailure cancelledFailure(std::uint32_t windowID) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::inspection;
  failure.inspection = ComputerInspectFailure(ComputerInspectFailure::Case::cancelled, windowID);
  return failure;
}

}  // namespace

boost::asio::awaitable<std::expected<MacOSComputerScanScrollSettler::Outcome, ComputerScanScrollFailure>>
MacOSComputerScanScrollSettler::settle(const ComputerScanScrollRequest& request, const MacOSComputerScanScrollPage& previous,
                                       foundation::Clock::TimePoint deadline, bool recognizes) const {
  // A cancelled pause is answered with the failure, not an exception.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  auto& clock = *observer.clock;
  const auto metrics = (co_await currentScanScrollMetrics.current()).value_or(nullptr);
  const auto start = clock.now();
  const auto window = std::chrono::duration_cast<foundation::Clock::Duration>(kSettleWindow);
  const auto limit = std::min(start + window, deadline);
  std::optional<MacOSComputerScanScrollPage> best;
  std::optional<foundation::Clock::TimePoint> stableSince;
  std::optional<foundation::Clock::Duration> movedAfter;
  std::int64_t samples = 0;
  bool accepted = false;

  for (;;) {
    if (foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_return std::unexpected(cancelledFailure(request.windowID));
    }
    auto sample = co_await observer.observe(request, false);
    if (!sample) co_return std::unexpected(std::move(sample.error()));
    ++samples;
    if (!sample->sameSurfaceAs(previous)) co_return Outcome::settled(std::move(*sample));

    const auto now = clock.now();
    const bool positionUnchanged = previous.position && sample->position && *previous.position == *sample->position;
    const bool moved = !positionUnchanged && (sample->unchangedVerdict(previous) == false || sample->showsMovementFrom(previous));
    if (moved && !movedAfter) movedAfter = now - start;
    if (best && moved && sample->showsSameObservation(*best)) {
      // Two frames alike after the region moved: it has come to rest.
      accepted = true;
    } else if (best && sample->settleMatch(*best)) {
      if (!stableSince) stableSince = now;
      const bool young = now - *stableSince < kStabilityTime;
      if (samples < kMinimumSamples) {
        accepted = moved && !young;
      } else {
        accepted = !young && (moved || now - start >= window);
      }
    } else {
      stableSince.reset();
    }
    best = std::move(*sample);
    if (accepted || clock.now() >= limit) break;
    const auto pause = clock.now();
    if (!co_await observationSleepUntil(clock, pause + kSamplePause)) {
      co_return std::unexpected(cancelledFailure(request.windowID));
    }
    // What the settle's design waits, apart from the samples it takes: the floor of a scan's time.
    if (metrics) metrics->record("settleWaitMs", pause);
    if (clock.now() >= limit) break;
  }

  // A region still changing when the time ran out is observed once more; a settled one is its last sample.
  std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure> page;
  const bool lastSampleIsThePage = accepted || stableSince;
  if (lastSampleIsThePage && !recognizes) {
    page = std::move(*best);
  } else if (lastSampleIsThePage) {
    auto recognizing = observer.recognize(request, std::move(*best));
    page = co_await std::move(recognizing);
  } else {
    auto observing = observer.observe(request, true);
    page = co_await std::move(observing);
  }
  if (!page) co_return std::unexpected(std::move(page.error()));
  auto outcome = Outcome::settled(std::move(*page));
  outcome.movedAfter = movedAfter;
  outcome.recognitionPending = lastSampleIsThePage && !recognizes && request.source != "accessibility" &&
                               outcome.page->capture.has_value();
  co_return outcome;
}

}  // namespace wayfern
