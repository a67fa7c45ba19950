#include "app/computer_use/scan_scroll/loop/scan_scroll_page_loop.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/scan_scroll/alignment/scan_scroll_alignment.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_page_recognition.hpp"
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

bool isCancellation(const ComputerScanScrollFailure& failure) {
  return failure.kind == ComputerScanScrollFailure::Case::inspection && failure.inspection &&
         failure.inspection->kind == ComputerInspectFailure::Case::cancelled;
}

// A settle failure as the loop's stop: a cancelled inspection stops quietly, every other failure is kept
// as the partial failure.
void stopForSettleFailure(const ComputerScanScrollFailure& failure, MacOSComputerScanScrollExecutionState& state) {
  using Case = ComputerScanScrollFailure::Case;
  if (isCancellation(failure)) {
    state.stopReason = LoopStop::cancelled;
    return;
  }
  if (failure.kind == Case::inspection && failure.inspection) {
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
    // A cancelled scan still waits for the end of a recognition under way.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    auto collecting = collect();
    auto collected = co_await std::move(collecting);
    if (pending_) {
      auto ending = pending_->recognition.end();
      co_await std::move(ending);
      pending_.reset();
    }
    co_return collected;
  }

 private:
  // A settled page whose text is recognised while the next scroll and settle run; its judgement comes
  // before the next page's, as in the order they were scrolled.
  struct PendingPage {
    MacOSComputerScanScrollPage sample;  // without recognised text: what the next settle compares with
    MacOSComputerScanScrollStep step;
    MacOSComputerScanScrollPageRecognition recognition;
  };

  boost::asio::awaitable<Collected> collect() {
    auto& state = c_.state;
    while (true) {
      std::optional<LoopStop> limit;
      if (state.scrollsPerformed + state.positioningScrolls >= request_.maximumScrolls) limit = LoopStop::maximumScrollsReached;
      if (!limit && co_await cancelled()) co_return stop(LoopStop::cancelled);
      if (!limit && pastDeadline()) limit = LoopStop::timeout;
      if (limit) {
        auto stopping = stopAfterPending(*limit);
        co_return co_await std::move(stopping);
      }

      // Recovery compares what the region shows; otherwise only its surface is checked before the scroll.
      std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure> observation;
      if (recovery_.recovering) {
        auto observing = parts_.observer.observe(request_, true);
        observation = co_await std::move(observing);
      } else {
        auto observing = parts_.observer.observeSurface(request_);
        observation = co_await std::move(observing);
      }
      if (!observation) {
        auto failing = failAfterPending(std::move(observation.error()));
        co_return co_await std::move(failing);
      }
      if (!(observation->identity == c_.previous.identity) || !sameSurfaceGeometry(*observation, c_.previous)) {
        auto judging = endedByPending();
        if (auto ended = co_await std::move(judging)) co_return std::move(*ended);
        state.possibleGap = true;
        state.partialFailure = foundation::JsonObject{{"error", "surfaceChanged"}, {"actionSubmitted", false}};
        co_return stop(LoopStop::surfaceChanged);
      }
      if (recovery_.recovering && !c_.previous.showsSameObservation(*observation) && !showsSameLocatedText(c_.previous, *observation)) {
        state.partialFailure = foundation::JsonObject{{"error", "contentChangedBeforeRecovery"}, {"actionSubmitted", false}};
        co_return stop(LoopStop::movementUnverified);
      }
      if (pastDeadline()) {
        auto stopping = stopAfterPending(LoopStop::timeout);
        co_return co_await std::move(stopping);
      }
      if (co_await cancelled()) co_return stop(LoopStop::cancelled);

      state.scrollAttempts += 1;
      auto step = calibration_.step(c_.previous, request_.direction);
      if (recovery_.recovering) step = landingPointProbe(step);
      auto delivering = deliverScroll(parts_, request_, c_.previous, step.distance, recovery_.point);
      auto delivered = co_await std::move(delivering);
      if (!delivered) {
        auto failing = failAfterPending(std::move(delivered.error()));
        co_return co_await std::move(failing);
      }
      if (vertical(request_.direction) && step.distance < std::round(0.75 * step.extent)) state.reducedSteps += 1;
      state.scrollsPerformed += 1;

      auto settling = parts_.settler.settle(request_, pending_ ? pending_->sample : c_.previous, deadline_, false);
      auto settled = co_await std::move(settling);
      if (!settled) {
        if (!isCancellation(settled.error())) {
          auto judging = endedByPending();
          if (auto ended = co_await std::move(judging)) co_return scrolledPastTheStop(std::move(*ended), nullptr);
        }
        stopForSettleFailure(settled.error(), state);
        co_return Collected{};
      }
      auto page = std::move(*settled->page);
      if (pending_) {
        auto judging = judgePending();
        auto judged = co_await std::move(judging);
        if (!judged) co_return std::unexpected(std::move(judged.error()));
        if (*judged) co_return scrolledPastTheStop(Collected{}, &page);
        // The page before was no movement after all: this scroll came from a point recovery may since
        // have left, so its page is no attempt of the recovery's; the next observation starts from here.
        if (!pendingWasAccepted_) continue;
      }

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

      if (settled->recognitionPending) {
        if (recognizesWhileScrolling(page, settled->movedAfter.has_value())) {
          auto starting = MacOSComputerScanScrollPageRecognition::start(parts_.settler.observer, request_, page);
          auto recognition = co_await std::move(starting);
          pending_.emplace(std::move(page), step, std::move(recognition));
          continue;
        }
        auto recognizing = parts_.settler.observer.recognize(request_, std::move(page));
        auto recognized = co_await std::move(recognizing);
        if (!recognized) {
          stopForSettleFailure(recognized.error(), state);
          co_return Collected{};
        }
        page = std::move(*recognized);
      }
      auto outcome = co_await judge(page, step);
      if (!outcome) co_return std::unexpected(std::move(outcome.error()));
      if (*outcome) co_return Collected{};
    }
  }

  // Whether the next scroll may go while this page's text is recognised: the region was seen to move to
  // it, no point recovery runs, the page is not at the region's end, and the scan has a scroll and time
  // left for a next page. What then ends the loop is known without the text, but for a page whose text
  // shows it did not move after all.
  bool recognizesWhileScrolling(const MacOSComputerScanScrollPage& page, bool movementSeen) const {
    const auto& state = c_.state;
    return movementSeen && page.regionPNG && !recovery_.recovering && !scanScrollPageAtBoundary(page, request_.direction) &&
           state.scrollsPerformed + state.positioningScrolls < request_.maximumScrolls && !pastDeadline();
  }

  // The pending page's text and judgement; true when that ended the loop. A recognition failure ends it
  // as a settle's would have, and so does a cancellation.
  boost::asio::awaitable<std::expected<bool, ComputerScanScrollFailure>> judgePending() {
    pendingWasAccepted_ = false;
    if (!pending_) co_return false;
    // A cancelled scan does not wait for the text: `run` ends the recognition.
    if (co_await cancelled()) co_return stopped(LoopStop::cancelled);
    auto joining = pending_->recognition.join();
    auto recognized = co_await std::move(joining);
    const auto step = pending_->step;
    pending_.reset();
    if (!recognized) {
      stopForSettleFailure(recognized.error(), c_.state);
      co_return true;
    }
    const auto pagesBefore = c_.state.pages;
    auto judging = judge(*recognized, step);
    auto judged = co_await std::move(judging);
    pendingWasAccepted_ = c_.state.pages > pagesBefore;
    co_return judged;
  }

  // What the loop returns when the pending page's judgement ended it or failed; nothing when it goes on.
  boost::asio::awaitable<std::optional<Collected>> endedByPending() {
    auto judging = judgePending();
    auto judged = co_await std::move(judging);
    if (!judged) co_return Collected(std::unexpected(std::move(judged.error())));
    if (*judged) co_return Collected{};
    co_return std::nullopt;
  }
  // A stop or a failure of the attempt after the pending page comes after that page's judgement, as in
  // the order of their scrolls.
  boost::asio::awaitable<Collected> stopAfterPending(LoopStop reason) {
    auto judging = endedByPending();
    if (auto ended = co_await std::move(judging)) co_return std::move(*ended);
    co_return stop(reason);
  }
  boost::asio::awaitable<Collected> failAfterPending(ComputerScanScrollFailure failure) {
    auto judging = endedByPending();
    if (auto ended = co_await std::move(judging)) co_return std::move(*ended);
    co_return std::unexpected(std::move(failure));
  }

  // The pending page's judgement ended the loop after one more scroll went: a region that may have moved
  // on from the last page kept (`page`, the one that scroll showed, when it settled) leaves no
  // continuation at that page.
  Collected scrolledPastTheStop(Collected collected, const MacOSComputerScanScrollPage* page) {
    auto& state = c_.state;
    if (!collected || !scanScrollStopLeavesAContinuation(state.stopReason)) return collected;
    if (page != nullptr && c_.previous.showsSameObservation(*page)) return collected;
    state.possibleGap = true;
    state.stopReason = LoopStop::movementUnverified;
    return collected;
  }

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

  const MacOSComputerScanScrollScanParts& parts_;
  const ComputerScanScrollRequest& request_;
  MacOSComputerScanScrollCollection c_;
  foundation::Clock::TimePoint deadline_;
  foundation::Uuid scanID_;
  MacOSComputerScrollPointRecovery recovery_;
  MacOSComputerScanScrollMotionCalibration calibration_;
  std::optional<PendingPage> pending_;                          // at most one page recognised at a time
  bool pendingWasAccepted_ = false;                             // by the last judgePending
};

}  // namespace

bool scanScrollPageAtBoundary(const MacOSComputerScanScrollPage& page, ComputerSearchDirection direction) {
  return page.position && isAtSearchBoundary(*page.position, direction);
}

bool scanScrollStopLeavesAContinuation(ComputerScanScrollStopReason reason) {
  return reason == LoopStop::maximumScrollsReached || reason == LoopStop::timeout || reason == LoopStop::boundaryReached;
}

boost::asio::awaitable<std::expected<void, ComputerScanScrollFailure>> scrollAndCollect(
    const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
    MacOSComputerScanScrollCollection collection, foundation::Clock::TimePoint deadline, foundation::Uuid scanID) {
  PageLoop loop(parts, request, collection, deadline, scanID);
  co_return co_await loop.run();
}

}  // namespace wayfern
