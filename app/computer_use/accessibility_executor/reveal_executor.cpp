#include "app/computer_use/accessibility_executor/reveal_executor.hpp"

#include <algorithm>

#include "app/computer_use/accessibility_reader/accessibility_writes.hpp"

namespace wayfern {

namespace {

constexpr std::string_view kScrollToVisible = "AXScrollToVisible";
// Tolerated answers of "AXScrollToVisible": done, attribute unsupported, cannot complete.
constexpr std::int32_t kToleratedScrollStatuses[] = {0, -25205, -25204};

class RevealAttempt {
 public:
  RevealAttempt(const MacOSComputerAccessibilityOperation& operation, const MacOSComputerRevealLocator& locate)
      : operation_(operation), locate_(locate) {}

  bool accepted = false;

  // A read or a wait failed: before any effect nothing is lost, after one the model must know it acted.
  ComputerAccessibilityFailure observationFailure(ComputerInspectFailure inspection) const {
    return accepted ? operation_.observationFailed(std::move(inspection))
                    : operation_.prerequisite(std::move(inspection));
  }
  ComputerAccessibilityFailure cancelled() const {
    return observationFailure(operation_.reader.failure(ComputerInspectFailure::Case::cancelled));
  }

  std::expected<MacOSComputerRevealSighting, ComputerAccessibilityFailure> sight() const {
    auto sighting = locate_();
    if (!sighting) return std::unexpected(observationFailure(std::move(sighting).error()));
    if (!sighting->sameElement) {
      auto unavailable = operation_.reader.failure(ComputerInspectFailure::Case::elementUnavailable);
      unavailable.elementID = operation_.elementID;
      return std::unexpected(observationFailure(std::move(unavailable)));
    }
    return *sighting;
  }

  std::optional<ComputerAccessibilityRevealedElement> revealed(const MacOSComputerRevealSighting& sighting) const {
    if (!sighting.visible || !sighting.frame) return std::nullopt;
    return ComputerAccessibilityRevealedElement{operation_.actionIndex, operation_.elementID,
                                                windowLocalBounds(*sighting.frame, sighting.windowFrame)};
  }

  // One page toward the element, from a fresh read of its requested path; no page when the read holds
  // no path to it.
  std::expected<MacOSComputerRevealPageScroll, ComputerAccessibilityFailure> page(
      const MacOSComputerAccessibilityRevealExecutor& executor, const ComputerAccessibilityElementID& elementID) const {
    const auto& reader = operation_.reader;
    auto read = executor.pathReader.read(reader.windowID, {elementID}, reader.deadline, reader.cancellation);
    if (!read) return std::unexpected(observationFailure(std::move(read).error()));
    const auto paths = flattenTrees(read->candidates, read->rootCandidateIndices);
    const auto path = paths.find(elementID.rawValue());
    if (path == paths.end()) return MacOSComputerRevealPageScroll{};
    const MacOSComputerRevealObservation observation{*std::move(read), path->second};
    return executor.pageScroller.scroll(observation, operation_.actionIndex, operation_.performed, reader.windowID,
                                        reader.deadline, reader.cancellation);
  }

  ComputerAccessibilityFailure unverified(const MacOSComputerRevealSighting& sighting) const {
    auto failure = operation_.failure(ComputerAccessibilityFailure::Case::revealUnverified);
    if (accepted) failure.actionsAccepted = operation_.performed + 1;
    if (sighting.frame) failure.bounds = windowLocalBounds(*sighting.frame, sighting.windowFrame);
    return failure;
  }

 private:
  const MacOSComputerAccessibilityOperation& operation_;
  const MacOSComputerRevealLocator& locate_;
};

}  // namespace

ComputerWindowLocalBounds windowLocalBounds(const platform::DesktopRect& frame, const platform::DesktopRect& window) {
  return {frame.x - window.x, frame.y - window.y, frame.width, frame.height};
}

std::expected<ComputerAccessibilityRevealedElement, ComputerAccessibilityFailure>
MacOSComputerAccessibilityRevealExecutor::reveal(const MacOSComputerAccessibilityOperation& operation,
                                                 const MacOSComputerRevealLocator& locate,
                                                 const ComputerAccessibilityElementID& elementID) const {
  RevealAttempt attempt(operation, locate);
  const auto& reader = operation.reader;
  if (std::ranges::find(operation.facts.actionNames, kScrollToVisible) != operation.facts.actionNames.end()) {
    const auto status = performAccessibilityAction(*reader.client, operation.element, kScrollToVisible, operation.own);
    if (std::ranges::find(kToleratedScrollStatuses, status) == std::ranges::end(kToleratedScrollStatuses)) {
      return std::unexpected(operation.operationFailed(std::string(kScrollToVisible), status));
    }
    attempt.accepted = true;
    if (!pause.pause(kSettlePause, reader.cancellation)) return std::unexpected(attempt.cancelled());
  }
  for (int pages = 0;; ++pages) {
    FOUNDATION_TRY(sighting, attempt.sight());
    if (auto done = attempt.revealed(sighting)) return *done;
    FOUNDATION_TRY(step, attempt.page(*this, elementID));
    attempt.accepted = attempt.accepted || step.accepted();
    if (!step.moved()) break;
    if (!pause.pause(kSettlePause, reader.cancellation)) return std::unexpected(attempt.cancelled());
    if (pages + 1 == kMaximumPageScrolls) break;
  }
  FOUNDATION_TRY(last, attempt.sight());
  if (auto done = attempt.revealed(last)) return *done;
  return std::unexpected(attempt.unverified(last));
}

}  // namespace wayfern
