#include "app/computer_use/scan_scroll/loop/scan_scroll_page_loop.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_step_calibration.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_step_delivery.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_step.hpp"
#include "app/computer_use/scroll_point_recovery/scroll_point_recovery.hpp"
#include "app/computer_use/search/search_executor.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using LoopStop = ComputerScanScrollStopReason;
using Collected = std::expected<void, ComputerScanScrollFailure>;
using Decision = MacOSComputerScrollPointRecovery::Decision;
using Continuity = MacOSComputerScanScrollTextAccumulator::Continuity;

bool vertical(ComputerSearchDirection direction) {
  return direction == ComputerSearchDirection::up || direction == ComputerSearchDirection::down;
}

ComputerPointerPoint firstScrollPoint(const ComputerScanScrollRequest& request, const MacOSComputerScanScrollPage& previous,
                                      const MacOSComputerScanScrollExecutionState& state) {
  if (state.scrollPoint) return *state.scrollPoint;
  if (const auto* region = std::get_if<ComputerScanScrollPointerRegion>(&request.region)) return region->point;
  return {previous.bounds.x + previous.bounds.width / 2, previous.bounds.y + previous.bounds.height / 2};
}

bool sameSurfaceGeometry(const MacOSComputerScanScrollPage& page, const MacOSComputerScanScrollPage& expected) {
  return page.bounds == expected.bounds && page.windowFrame.width == expected.windowFrame.width &&
         page.windowFrame.height == expected.windowFrame.height;
}

// The step of a point being tried after an unchanged attempt: a short probe of 8 to 32 points.
MacOSComputerScanScrollStep landingPointProbe(const MacOSComputerScanScrollStep& step) {
  MacOSComputerScanScrollStep probe;
  probe.distance = std::min(std::clamp(0.1 * step.extent, 8.0, 32.0), step.distance);
  probe.extent = step.extent;
  probe.reason = "landingPointProbe";
  return probe;
}

// A settle failure as the loop's stop: a cancelled inspection stops quietly, every other failure is kept
// as the partial failure.
void stopForSettleFailure(const ComputerScanScrollFailure& failure, MacOSComputerScanScrollExecutionState& state) {
  using Case = ComputerScanScrollFailure::Case;
  if (failure.kind == Case::inspection && failure.inspection) {
    if (failure.inspection->kind == ComputerInspectFailure::Case::cancelled) {
      state.stopReason = LoopStop::cancelled;
      return;
    }
    state.stopReason = LoopStop::observationFailed;
    state.partialFailure = failure.inspection->jsonValue();
    return;
  }
  if (failure.kind == Case::capture && failure.capture) {
    state.stopReason = failure.capture->kind == ComputerCaptureFailure::Case::surfaceChanged ? LoopStop::surfaceChanged : LoopStop::captureFailed;
    state.partialFailure = failure.capture->jsonValue();
    return;
  }
  state.stopReason = LoopStop::observationFailed;
  state.partialFailure = failure.jsonValue();
}

struct Evidence {
  std::optional<double> translation;
  std::optional<bool> verdict;
  std::string kind;
};

Evidence chooseEvidence(const MacOSComputerScanScrollAlignment& alignment, const MacOSComputerScanScrollPage& previous,
                        const MacOSComputerScanScrollPage& page) {
  if (alignment.visualTranslation) return {alignment.visualTranslation, std::nullopt, "registeredTranslation"};
  if (alignment.displacementTranslation) {
    return {alignment.displacementTranslation, std::nullopt,
            alignment.textTranslation ? "observedTextTranslation" : "verifiedInteriorTranslation"};
  }
  if (alignment.textTranslation) return {alignment.textTranslation, std::nullopt, "observedTextTranslation"};
  return {std::nullopt, previous.unchangedVerdict(page), previous.movementEvidenceKind(page)};
}

// At least three located lines stand where they stood, the same texts at the same places (within a
// point), and at most one line of either page is not among them: nothing scrolled, whatever else changed
// in the pixels (a row highlighted under the pointer, a caret, the glow a list draws at its end fading,
// which recognition may read as a line of its own). A page that moved keeps only its standing lines.
bool showsSameLocatedText(const MacOSComputerScanScrollPage& previous, const MacOSComputerScanScrollPage& page) {
  const auto& a = previous.locatedLines;
  const auto& b = page.locatedLines;
  std::vector<bool> used(a.size(), false);
  std::size_t standing = 0;
  for (const auto& line : b) {
    for (std::size_t index = 0; index < a.size(); ++index) {
      if (used[index] || a[index].text != line.text || std::abs(a[index].frame.x - line.frame.x) > 1 ||
          std::abs(a[index].frame.y - line.frame.y) > 1) {
        continue;
      }
      used[index] = true;
      ++standing;
      break;
    }
  }
  return standing >= 3 && a.size() - standing <= 1 && b.size() - standing <= 1;
}

foundation::Json pointJSON(const ComputerPointerPoint& point) { return foundation::JsonObject{{"x", point.x}, {"y", point.y}}; }

class PageLoop {
 public:
  PageLoop(const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
           MacOSComputerScanScrollCollection collection, foundation::Clock::TimePoint deadline, foundation::Uuid scanID)
      : parts_(parts),
        request_(request),
        c_(collection),
        deadline_(deadline),
        scanID_(scanID),
        recovery_(c_.previous.bounds, firstScrollPoint(request, c_.previous, c_.state)) {}

  boost::asio::awaitable<Collected> run() {
    auto& state = c_.state;
    while (true) {
      if (state.scrollsPerformed + state.positioningScrolls >= request_.maximumScrolls) co_return stop(LoopStop::maximumScrollsReached);
      if (co_await cancelled()) co_return stop(LoopStop::cancelled);
      if (pastDeadline()) co_return stop(LoopStop::timeout);

      auto observing = parts_.observer.observe(request_, recovery_.recovering);
      auto observation = co_await std::move(observing);
      if (!observation) co_return std::unexpected(std::move(observation.error()));
      if (!(observation->identity == c_.previous.identity) || !sameSurfaceGeometry(*observation, c_.previous)) {
        state.possibleGap = true;
        state.partialFailure = foundation::JsonObject{{"error", "surfaceChanged"}, {"actionSubmitted", false}};
        co_return stop(LoopStop::surfaceChanged);
      }
      if (recovery_.recovering && !c_.previous.showsSameObservation(*observation) && !showsSameLocatedText(c_.previous, *observation)) {
        state.partialFailure = foundation::JsonObject{{"error", "contentChangedBeforeRecovery"}, {"actionSubmitted", false}};
        co_return stop(LoopStop::movementUnverified);
      }
      if (pastDeadline()) co_return stop(LoopStop::timeout);
      if (co_await cancelled()) co_return stop(LoopStop::cancelled);

      state.scrollAttempts += 1;
      auto step = calibration_.step(c_.previous, request_.direction);
      if (recovery_.recovering) step = landingPointProbe(step);
      auto delivering = deliverScroll(parts_, request_, c_.previous, step.distance, recovery_.point);
      auto delivered = co_await std::move(delivering);
      if (!delivered) co_return std::unexpected(std::move(delivered.error()));
      if (vertical(request_.direction) && step.distance < std::round(0.75 * step.extent)) state.reducedSteps += 1;
      state.scrollsPerformed += 1;

      auto settling = parts_.settler.settle(request_, c_.previous, deadline_, quietWindow());
      auto settled = co_await std::move(settling);
      if (!settled) {
        stopForSettleFailure(settled.error(), state);
        co_return Collected{};
      }
      if (settled->movedAfter) slowestResponse_ = std::max(slowestResponse_.value_or(*settled->movedAfter), *settled->movedAfter);
      auto page = std::move(*settled->page);

      if (page.surfaceWindowIDs() != state.initialSurfaceIDs || !(page.identity == observation->identity) ||
          !sameSurfaceGeometry(page, c_.previous)) {
        if (page.accessibilityTruncated) {
          state.possibleGap = true;
          state.incompleteObservationPages.push_back(state.pages);
        }
        auto writing = parts_.blocking->run([&writer = c_.artifactWriter, &page, after = state.pages] {
          return writer.writeSurfaceChange(page, after);
        });
        auto written = co_await std::move(writing);
        if (!written) co_return std::unexpected(std::move(written.error()));
        co_return stop(LoopStop::surfaceChanged);
      }

      auto outcome = co_await judge(page, step);
      if (!outcome) co_return std::unexpected(std::move(outcome.error()));
      if (*outcome) co_return Collected{};
    }
  }

 private:
  // Records the attempt; true when it ended the loop.
  boost::asio::awaitable<std::expected<bool, ComputerScanScrollFailure>> judge(MacOSComputerScanScrollPage& page,
                                                                              const MacOSComputerScanScrollStep& step) {
    auto& state = c_.state;
    const auto metrics = (co_await currentScanScrollMetrics.current()).value_or(nullptr);
    const auto alignment = MacOSComputerScanScrollAlignment::align(c_.previous, page, request_.direction, true,
                                                                   {.registration = nullptr, .metrics = metrics.get(), .isCancelled = {}});
    const auto evidence = chooseEvidence(alignment, c_.previous, page);
    bool moved = false;
    if (evidence.translation) {
      moved = true;
      // A probe's few points are a wheel click's rounding more than the region's motion.
      if (step.reason != "landingPointProbe") calibration_.record(c_.previous, page, step.distance, *evidence.translation);
    } else {
      moved = evidence.kind == "accessibilityScrollPosition" || evidence.kind == "accessibilityTextTranslation";
    }
    // Pixels that changed while every line stayed in place are no movement either: accepting such a
    // page would read its text a second time.
    const bool unchanged = !evidence.translation && !moved &&
                           ((evidence.verdict == true && c_.previous.showsSameObservation(page)) || showsSameLocatedText(c_.previous, page));
    if (unchanged) state.confirmedUnchangedObservations += 1;

    const auto decision = recovery_.record(moved, unchanged);
    state.scrollPoint = recovery_.point;
    if (unchanged || recovery_.confirmedPoint) state.confirmedScrollPoint = recovery_.confirmedPoint;
    state.pointRecoveryEvidence.push_back(foundation::JsonObject{
        {"attempt", state.scrollAttempts},
        {"distance", step.distance},
        {"point", pointJSON(recovery_.lastAttempt)},
        {"outcome", moved ? "displacementObserved" : unchanged ? "unchangedConfirmed" : "unverified"},
        {"next", std::string(foundation::caseName(decision))},
    });
    state.recordMovementEvidence(evidence.translation ? std::optional<bool>(false) : evidence.verdict, evidence.kind);

    if (unchanged) {
      if (scanScrollPageAtBoundary(page, request_.direction)) co_return stopped(LoopStop::boundaryReached);
      if (decision == Decision::stop) co_return stopped(LoopStop::maximumScrollsReached);
      co_return false;
    }

    state.pages += 1;
    if (page.accessibilityTruncated) {
      state.possibleGap = true;
      state.incompleteObservationPages.push_back(state.pages);
    }
    state.recordVerifiedScroll(alignment.visualTranslation, c_.previous.bounds.height);
    const auto continuity = c_.accumulator.ingest(page, request_.direction, state.pages, alignment.textTranslation,
                                                  alignment.verifiedLinePairs, scanScrollStandingLines(c_.previous, page));
    const auto alignmentJSON = alignment.jsonValue();
    state.textTransitions.push_back(foundation::JsonObject{
        {"page", state.pages},
        {"continuity", std::string(foundation::caseName(continuity))},
        {"alignment", alignmentJSON},
        {"lineCorrespondenceIssues", foundation::JsonArray(c_.accumulator.lastContinuityIssues())},
    });
    MacOSComputerScanScrollArtifactWriter::PageAlignment pageAlignment{alignmentJSON, alignment.visualTranslation,
                                                                       alignment.reason, alignment.verifiedSeamY};
    auto writing = parts_.blocking->run([&writer = c_.artifactWriter, &page, number = state.pages, continuity, &pageAlignment, &step] {
      auto written = writer.writePage(page, number, continuity, pageAlignment, step);
      if (written) return std::expected<std::optional<MacOSComputerScanScrollAnchorArtifact>, ComputerScanScrollFailure>(writer.anchorArtifact(page, number));
      return std::expected<std::optional<MacOSComputerScanScrollAnchorArtifact>, ComputerScanScrollFailure>(std::unexpected(std::move(written.error())));
    });
    auto written = co_await std::move(writing);
    if (!written) co_return std::unexpected(std::move(written.error()));
    page.anchorArtifact = std::move(*written);
    c_.previous = std::move(page);

    if (scanScrollPageAtBoundary(c_.previous, request_.direction)) co_return stopped(LoopStop::boundaryReached);
    if (decision == Decision::stop) co_return stopped(LoopStop::movementUnverified);
    co_return false;
  }

  Collected stop(LoopStop reason) {
    c_.state.stopReason = reason;
    return {};
  }
  // The attempt ended the loop with `reason`.
  bool stopped(LoopStop reason) {
    c_.state.stopReason = reason;
    return true;
  }
  boost::asio::awaitable<bool> cancelled() const {
    const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
    co_return foundation::isCancelled(cancellation) || (parts_.isReleased && parts_.isReleased(scanID_));
  }
  bool pastDeadline() const { return parts_.clock->now() >= deadline_; }
  // How long a scroll that shows no movement is watched: four times the slowest the region has shown a
  // scroll so far (half a second at least), the whole settle window before it has shown one.
  foundation::Clock::Duration quietWindow() const {
    using Settler = MacOSComputerScanScrollSettler;
    const foundation::Clock::Duration window = Settler::kSettleWindow;
    if (!slowestResponse_) return window;
    return std::clamp<foundation::Clock::Duration>(4 * *slowestResponse_, std::chrono::milliseconds(500), window);
  }

  const MacOSComputerScanScrollScanParts& parts_;
  const ComputerScanScrollRequest& request_;
  MacOSComputerScanScrollCollection c_;
  foundation::Clock::TimePoint deadline_;
  foundation::Uuid scanID_;
  MacOSComputerScrollPointRecovery recovery_;
  MacOSComputerScanScrollMotionCalibration calibration_;
  std::optional<foundation::Clock::Duration> slowestResponse_;  // settle start to the first sample that moved
};

}  // namespace

bool scanScrollPageAtBoundary(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction) {
  return page.position && isAtSearchBoundary(*page.position, direction);
}

boost::asio::awaitable<std::expected<void, ComputerScanScrollFailure>> scrollAndCollect(
    const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
    MacOSComputerScanScrollCollection collection, foundation::Clock::TimePoint deadline, foundation::Uuid scanID) {
  PageLoop loop(parts, request, collection, deadline, scanID);
  co_return co_await loop.run();
}

}  // namespace wayfern
