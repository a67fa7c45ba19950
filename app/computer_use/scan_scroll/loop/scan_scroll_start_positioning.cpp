#include "app/computer_use/scan_scroll/loop/scan_scroll_start_positioning.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/element_model/element_digests.hpp"
#include "app/computer_use/element_model/macos_computer_semantic_candidate.hpp"
#include "app/computer_use/request_model/computer_scan_scroll_reference_slots.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_start_reads.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_support.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using Positioned = std::expected<MacOSComputerScanScrollStartPosition, ComputerScanScrollFailure>;

bool sameNative(const std::optional<ComputerRetainedElementIdentity>& a, const std::optional<ComputerRetainedElementIdentity>& b) {
  return a && b && a->native && b->native && *a == *b;
}

bool sameContent(const MacOSComputerElementCandidate& a, const MacOSComputerElementCandidate& b, std::uint32_t windowID) {
  return a.facts.identifier == b.facts.identifier && a.facts.role == b.facts.role && a.facts.title == b.facts.title &&
         a.facts.value == b.facts.value && a.facts.description == b.facts.description &&
         stateRevision(windowID, a.facts) == stateRevision(windowID, b.facts);
}

bool intersects(const platform::DesktopRect& a, const platform::DesktopRect& b) {
  const auto overlap = a.intersection(b);
  return overlap.width > 0 && overlap.height > 0;
}

class StartPositioning {
 public:
  StartPositioning(const MacOSComputerScanScrollScanParts& parts, const ComputerScanScrollRequest& request,
                   foundation::Clock::TimePoint deadline, foundation::Uuid scanID)
      : parts_(parts), request_(request), deadline_(deadline), scanID_(scanID) {}

  boost::asio::awaitable<Positioned> run(const ComputerAccessibilityElementID& region, const ComputerAccessibilityElementID& start) {
    const auto regionReference = co_await currentScanScrollReference(scanScrollOuterReferenceDescriptor);
    const auto startReference = co_await currentScanScrollReference(scanScrollInnerReferenceDescriptor);
    std::optional<MacOSComputerElementCandidate> previousTarget;
    while (true) {
      const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
      if (foundation::isCancelled(cancellation) || (parts_.isReleased && parts_.isReleased(scanID_))) {
        co_return interrupt("startAtCancelled");
      }
      if (parts_.clock->now() >= deadline_) co_return interrupt("startAtTimeout");

      auto reading = parts_.startReads->readPath(request_.windowID, start, deadline_);
      auto read = co_await std::move(reading);
      if (!read) co_return interrupt("startAtUnavailable", read.error().jsonValue());
      const auto paths = flattenTrees(read->candidates, read->rootCandidateIndices);
      const auto found = paths.find(start.rawValue());
      if (found == paths.end()) co_return interrupt("startAtOutsideRegion");
      const auto& path = found->second;
      const MacOSComputerSemanticCandidate* regionNode = nullptr;
      for (std::size_t index = path.ancestors.size(); index-- > 0;) {
        if (path.ancestors[index].source.id == region.rawValue()) {
          regionNode = &path.ancestors[index];
          break;
        }
      }
      const auto& target = path.target.source;
      if (regionNode == nullptr || !target.frame || (!regionNode->source.visibleFrame && !regionNode->source.frame)) {
        co_return interrupt("startAtOutsideRegion");
      }
      const auto regionRectangle = regionNode->source.visibleFrame.value_or(*regionNode->source.frame);
      if (!regionReference || !sameNative(regionReference->retainedIdentity, regionNode->source.retainedIdentity)) {
        co_return interrupt("startAtRegionChanged");
      }
      if (!previousTarget) {
        const bool nativeMatches = startReference && sameNative(startReference->retainedIdentity, target.retainedIdentity);
        const bool stateMatches = startReference && stateRevision(request_.windowID, target.facts) == startReference->stateRevision;
        if (!nativeMatches || !stateMatches) {
          const bool labelMatches = startReference && labelRevision(target) == startReference->anchor.labelRevision;
          co_return interrupt("startAtObservationChanged",
                              foundation::JsonObject{{"nativeIdentityMatches", nativeMatches}, {"labelMatches", labelMatches},
                                                     {"stateMatches", stateMatches}});
        }
      } else if (!sameNative(previousTarget->retainedIdentity, target.retainedIdentity) ||
                 !sameContent(*previousTarget, target, request_.windowID)) {
        co_return interrupt("startAtContentChanged");
      }
      previousTarget = target;

      if (target.visibility == MacOSComputerElementVisibility::visible && intersects(*target.frame, regionRectangle)) {
        co_return MacOSComputerScanScrollStartPosition{
            scrolls_, foundation::JsonObject{{"status", "boundaryVisible"},
                                             {"boundaryIncluded", true},
                                             {"positioningAttempts", attempts_},
                                             {"positioningScrolls", scrolls_},
                                             {"remainingScrollBudget", request_.maximumScrolls - scrolls_}}};
      }
      if (scrolls_ >= request_.maximumScrolls) co_return interrupt("startAtScrollBudgetReached");
      if (parts_.clock->now() >= deadline_) co_return interrupt("startAtTimeout");

      const auto attemptsBefore = attempts_;
      attempts_ += 1;
      MacOSComputerRevealObservation observation{*read, {path.target, MacOSComputerSemanticAncestors({*regionNode})}};
      auto scrolling = parts_.startReads->pageScroll(std::move(observation), attemptsBefore, scrolls_, request_.windowID, deadline_);
      const auto scrolled = co_await std::move(scrolling);
      if (!scrolled) co_return interrupt("startAtPositioningFailed", scrolled.error().jsonValue());
      if (scrolled->accepted()) scrolls_ += 1;
      if (!scrolled->moved()) co_return interrupt("startAtNotReachable");
      try {
        auto pause = parts_.clock->sleepFor(kPause);
        co_await std::move(pause);
      } catch (const boost::system::system_error&) {
        co_return interrupt("startAtCancelled");
      }
    }
  }

 private:
  static constexpr std::chrono::milliseconds kPause{150};

  Positioned interrupt(std::string_view error, std::optional<foundation::Json> cause = std::nullopt) const {
    return std::unexpected(positioningInterruption(error, cause, attempts_, scrolls_));
  }

  const MacOSComputerScanScrollScanParts& parts_;
  const ComputerScanScrollRequest& request_;
  foundation::Clock::TimePoint deadline_;
  foundation::Uuid scanID_;
  std::int64_t attempts_ = 0;
  std::int64_t scrolls_ = 0;
};

}  // namespace

boost::asio::awaitable<Positioned> positionAtStart(const MacOSComputerScanScrollScanParts& parts,
                                                   const ComputerScanScrollRequest& request,
                                                   foundation::Clock::TimePoint deadline, foundation::Uuid scanID) {
  const auto* region = std::get_if<ComputerAccessibilityElementID>(&request.region);
  if (!request.startAt || region == nullptr) co_return MacOSComputerScanScrollStartPosition{};
  // A scan composed without the element reads cannot find its start element.
  if (parts.startReads == nullptr) co_return std::unexpected(positioningInterruption("startAtUnavailable", std::nullopt, 0, 0));
  StartPositioning positioning(parts, request, deadline, scanID);
  co_return co_await positioning.run(*region, *request.startAt);
}

}  // namespace wayfern
