#include "app/companion/presentation/drag_and_spaces/companion_space_presentation_suppression.hpp"

#include <algorithm>

#include "app/companion/presentation/drag_and_spaces/companion_snapshot_fact_reads.hpp"

namespace wayfern {

std::optional<std::chrono::system_clock::time_point> latestSpaceTransitionObservation(const WindowSnapshot& snapshot) {
  if (!isKnownFact(snapshot.spacePhase, DesktopSpacePhase::transitioning)) return std::nullopt;
  std::optional<std::chrono::system_clock::time_point> latest;
  for (const auto& evidence : knownFactCandidate(snapshot.spacePhase)->evidence) {
    if (evidence.source != WindowEvidenceSource::displaySystem) continue;
    latest = latest ? std::max(*latest, evidence.observedAt) : evidence.observedAt;
  }
  return latest;
}

std::optional<WindowGeometry> windowServerGeometryObservedAfter(const WindowSnapshot& snapshot,
                                                                std::chrono::system_clock::time_point after) {
  if (!isKnownFact(snapshot.visibility, WindowVisibility::orderedOnScreen)) return std::nullopt;
  const auto* geometry = knownFactCandidate(snapshot.geometry);
  if (geometry == nullptr) return std::nullopt;
  const bool fresh = std::ranges::any_of(geometry->evidence, [&](const WindowEvidence& evidence) {
    return evidence.source == WindowEvidenceSource::windowServer && evidence.observedAt > after;
  });
  return fresh ? std::optional(geometry->value) : std::nullopt;
}

std::optional<CompanionSpacePresentationSuppression::active> beginningSpacePresentationSuppression(
    const WindowSnapshot& snapshot, bool isPresentationVisible,
    const std::optional<CompanionPlacementDisplayBoundary>& lastPlacementDisplayBoundary) {
  const auto transitionObservedAt = latestSpaceTransitionObservation(snapshot);
  if (!transitionObservedAt || !isPresentationVisible || !lastPlacementDisplayBoundary) return std::nullopt;
  const std::uint32_t displayID =
      std::visit([](const auto& boundary) { return boundary.displayID; }, lastPlacementDisplayBoundary->value);
  return CompanionSpacePresentationSuppression::active{displayID, snapshot.revision, *transitionObservedAt};
}

CompanionSpaceSuppressionContinuation continuingSpacePresentationSuppression(
    const WindowSnapshot& snapshot, const CompanionSpacePresentationSuppression::active& suppression,
    std::optional<CompanionPresentationMode> currentPresentationMode) {
  if (const auto transitionObservedAt = latestSpaceTransitionObservation(snapshot)) {
    auto extended = suppression;
    extended.latestTransitionObservedAt = std::max(*transitionObservedAt, suppression.latestTransitionObservedAt);
    return CompanionSpaceSuppressionContinuation::extended{extended};
  }
  if (isKnownFact(snapshot.spacePhase, DesktopSpacePhase::stable) &&
      isKnownFact(snapshot.lifecycle, WindowLifecycle::live) &&
      windowServerGeometryObservedAfter(snapshot, suppression.latestTransitionObservedAt)) {
    return CompanionSpaceSuppressionContinuation::ended{isKnownFact(snapshot.fullscreen, WindowFullscreen::windowed) &&
                                                        currentPresentationMode ==
                                                            CompanionPresentationMode::desktopAttachment};
  }
  if (knownFactCandidate(snapshot.lifecycle) == nullptr || isKnownFact(snapshot.lifecycle, WindowLifecycle::live)) {
    return CompanionSpaceSuppressionContinuation::held{};
  }
  return CompanionSpaceSuppressionContinuation::ended{false};
}

}  // namespace wayfern
