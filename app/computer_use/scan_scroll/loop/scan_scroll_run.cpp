#include "app/computer_use/scan_scroll/loop/scan_scroll_run.hpp"

#include "app/computer_use/request_model/computer_bounds.hpp"
#include "app/computer_use/scan_scroll/alignment/scan_scroll_anchor_verification.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_page_loop.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_result_assembly.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_start_positioning.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_support.hpp"
#include "app/computer_use/scan_scroll/model/scan_scroll_metrics_binding.hpp"

namespace wayfern {
namespace {

using Ran = std::expected<MacOSComputerScanScrollOutcome, ComputerScanScrollFailure>;
using RunStop = ComputerScanScrollStopReason;
using Writer = MacOSComputerScanScrollArtifactWriter;

ComputerScanScrollFailure invalidContinuation(std::string reason) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::invalidContinuation;
  failure.code = std::move(reason);
  return failure;
}

bool sameContinuationSurface(const MacOSComputerScanScrollPage& anchor, const MacOSComputerScanScrollPage& first) {
  return anchor.identity == first.identity && anchor.bounds == first.bounds &&
         anchor.windowFrame.width == first.windowFrame.width && anchor.windowFrame.height == first.windowFrame.height;
}

foundation::Json regionExecutionEvidence(const ComputerAccessibilityElementID& element, const ComputerWindowLocalBounds& bounds) {
  return foundation::JsonObject{
      {"contentElementId", element.rawValue()},
      {"bounds", boundsJSONValue(bounds)},
      {"inputMethod", "backgroundPointerWithinSelectedContent"},
      {"scopeExpanded", false},
      {"scrollability", "assessedByObservedMovement"},
  };
}

std::int64_t wholeMilliseconds(foundation::Clock::Duration duration) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

class ScanRun {
 public:
  ScanRun(const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
          std::optional<MacOSComputerScanScrollPage> anchor, std::optional<ComputerPointerPoint> initialScrollPoint,
          foundation::Uuid scanID)
      : parts_(parts), request_(request), anchor_(std::move(anchor)), initialScrollPoint_(initialScrollPoint), scanID_(scanID) {}

  boost::asio::awaitable<Ran> run() {
    const auto start = parts_.clock->now();
    const auto deadline = start + std::chrono::milliseconds(request_.timeoutMilliseconds);
    metrics_ = (co_await currentScanScrollMetrics.current()).value_or(nullptr);

    auto making = parts_.blocking->run([includesAnchor = anchor_.has_value(), root = parts_.scrollScansRoot, budget = parts_.budget] {
      return Writer::make(includesAnchor, root, *budget);
    });
    auto made = co_await std::move(making);
    if (!made) co_return std::unexpected(std::move(made.error()));
    writer_.emplace(std::move(*made));

    auto positioning = positionAtStart(parts_, request_, deadline, scanID_);
    auto positioned = co_await std::move(positioning);
    if (!positioned) co_return std::unexpected(std::move(positioned.error()));
    const auto positioningScrolls = positioned->positioningScrolls;

    auto observing = parts_.observer.observe(request_, true);
    auto first = co_await std::move(observing);
    if (!first) co_return std::unexpected(withStartSummary(std::move(first.error()), positioningScrolls));

    std::optional<foundation::Json> anchorVerification;
    std::optional<ComputerPointerPoint> scrollPoint;
    MacOSComputerScanScrollTextAccumulator::Continuity continuity;
    if (anchor_) {
      if (!sameContinuationSurface(*anchor_, *first)) co_return std::unexpected(invalidContinuation("continuationSurfaceChanged"));
      if (anchor_->anchorArtifact) {
        auto loading = parts_.blocking->run([artifact = *anchor_->anchorArtifact] { return loadImage(artifact); });
        auto image = co_await std::move(loading);
        if (!image) co_return std::unexpected(invalidContinuation("continuationEvidenceUnavailable"));
        anchor_->regionPNG = std::move(*image);
      }
      const auto verification = MacOSComputerScanScrollAnchorVerification::verify(*anchor_, *first);
      anchorVerification = verification.jsonValue();
      if (verification.matched()) {
        accumulator_.seed(*anchor_);
        continuity = accumulator_.ingest(*first, request_.direction, 1, 0.0, verification.pairs);
        scrollPoint = initialScrollPoint_;
      } else {
        continuity = accumulator_.ingest(*first, request_.direction, 1, std::nullopt, {});
        if (first->showsSameObservation(*anchor_)) scrollPoint = initialScrollPoint_;
      }
    } else {
      continuity = accumulator_.ingest(*first, request_.direction, 1, std::nullopt, {});
    }

    auto writing = parts_.blocking->run([&writer = *writer_, &page = *first, continuity] {
      auto written = writer.writePage(page, 1, continuity, std::nullopt, std::nullopt);
      using Anchored = std::expected<std::optional<MacOSComputerScanScrollAnchorArtifact>, ComputerScanScrollFailure>;
      if (!written) return Anchored(std::unexpected(std::move(written.error())));
      return Anchored(writer.anchorArtifact(page, 1));
    });
    auto written = co_await std::move(writing);
    if (!written) co_return std::unexpected(withStartSummary(std::move(written.error()), positioningScrolls));
    first->anchorArtifact = std::move(*written);

    MacOSComputerScanScrollExecutionState state(*first);
    state.anchorVerification = std::move(anchorVerification);
    state.scrollPoint = scrollPoint;
    state.confirmedScrollPoint = scrollPoint;
    state.startEvidence = std::move(positioned->startEvidence);
    state.positioningScrolls = positioningScrolls;
    const bool regionScreenshots = first->capture.has_value();
    const auto firstBounds = first->bounds;
    auto current = std::move(*first);

    if (scanScrollPageAtBoundary(current, request_.direction)) {
      state.stopReason = RunStop::boundaryReached;
    } else {
      auto collecting = scrollAndCollect(parts_, request_, {current, state, accumulator_, *writer_}, deadline, scanID_);
      auto collected = co_await std::move(collecting);
      if (!collected) co_return std::unexpected(co_await interruption(collected.error(), state, positioningScrolls));
    }

    auto assembling = parts_.blocking->run([this, &state, position = current.position, regionScreenshots] {
      return makeScanScrollResult(request_, state, accumulator_, *writer_, position, regionScreenshots, metrics_.get());
    });
    auto assembled = co_await std::move(assembling);
    if (!assembled) co_return std::unexpected(co_await interruption(assembled.error(), state, positioningScrolls));
    MacOSComputerScanScrollOutcome outcome{std::move(*assembled), std::nullopt, state.confirmedScrollPoint};
    if (const auto* element = std::get_if<ComputerAccessibilityElementID>(&request_.region)) {
      outcome.result.regionExecution = regionExecutionEvidence(*element, firstBounds);
    }
    outcome.result.elapsedMilliseconds = wholeMilliseconds(parts_.clock->now() - start);
    if (scanScrollStopLeavesAContinuation(state.stopReason)) outcome.nextAnchor = std::move(current);
    co_return outcome;
  }

 private:
  // The artefacts finalised as far as they go, and the record of what was read and kept.
  boost::asio::awaitable<ComputerScanScrollFailure> interruption(const ComputerScanScrollFailure& cause,
                                                                 const MacOSComputerScanScrollExecutionState& state,
                                                                 std::int64_t positioningScrolls) {
    const auto text = accumulator_.text();
    const auto coverage = state.observationEvidence(writer_->includesAnchor());
    auto finalizing = parts_.blocking->run([this, &text, &coverage] {
      return writer_->finalize(text, request_.direction, coverage, accumulator_.segments(), metrics_.get());
    });
    const auto finalized = co_await std::move(finalizing);
    foundation::JsonArray savedPages;
    for (const auto& page : writer_->manifestPages()) savedPages.push_back(savedPageSummary(page));
    auto [shown, total] = leadingCharacters(text, kScanScrollShownCharacters);
    foundation::Json textFile(nullptr);
    if (finalized && finalized->textFile) textFile = finalized->textFile->string();
    ComputerScanScrollFailure failure;
    failure.kind = ComputerScanScrollFailure::Case::interrupted;
    failure.progress = foundation::JsonObject{
        {"error", "scanScrollInterrupted"},
        {"coverage", coverage},
        {"textFile", std::move(textFile)},
        {"totalCharacters", total},
        {"artifactFinalizationSucceeded", finalized.has_value()},
        {"cause", cause.jsonValue()},
        {"status", "outcomeUnknown"},
        {"windowId", request_.windowID},
        {"scrollsPerformed", state.scrollsPerformed},
        {"scrollAttempts", state.scrollAttempts},
        {"pagesObserved", state.pages},
        {"text", std::move(shown)},
        {"textIncomplete", true},
        {"scrollReference", writer_->reference()},
        {"screenshotDirectory", writer_->screenshotDirectoryURL().string()},
        {"savedPages", std::move(savedPages)},
        {"decisionRequired", true},
        {"actionReplayAuthorized", false},
    };
    co_return withStartSummary(std::move(failure), positioningScrolls);
  }

  const MacOSComputerScanScrollScanParts& parts_;
  const ComputerScanScrollRequest& request_;
  std::optional<MacOSComputerScanScrollPage> anchor_;
  std::optional<ComputerPointerPoint> initialScrollPoint_;
  foundation::Uuid scanID_;
  std::shared_ptr<MacOSComputerScanScrollMetrics> metrics_;
  std::optional<Writer> writer_;
  MacOSComputerScanScrollTextAccumulator accumulator_;
};

}  // namespace

boost::asio::awaitable<Ran> runScan(const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
                                    std::optional<MacOSComputerScanScrollPage> anchor,
                                    std::optional<ComputerPointerPoint> initialScrollPoint, foundation::Uuid scanID) {
  ScanRun scan(parts, request, std::move(anchor), initialScrollPoint, scanID);
  co_return co_await scan.run();
}

}  // namespace wayfern
