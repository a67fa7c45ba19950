#include "app/companion/presentation/decisions/companion_snapshot_presentation_policy.hpp"

#include <utility>

#include "app/companion/presentation/decisions/companion_geometry_evidence.hpp"

namespace wayfern {

namespace {

using Decision = CompanionSnapshotPresentationDecision;
using Failure = CompanionSnapshotPresentationFailure;
using Reason = CompanionSnapshotAwaitingReason;
using Source = WindowEvidenceSource;

// A fact not observed yet waits (as `Awaiting`); unavailable for any other reason, the target is unusable.
template <class Awaiting>
Decision unavailableDecision(const WindowFactUnavailableReason& reason) {
  if (std::holds_alternative<WindowFactUnavailableReason::notObserved>(reason.value)) {
    return Decision::awaiting{Awaiting{reason}};
  }
  return Decision::hidden{SurfaceHiddenReason::targetUnavailable};
}

CompanionPresentationMode modeOf(bool fullscreen) {
  return fullscreen ? CompanionPresentationMode::fullscreenTile : CompanionPresentationMode::desktopAttachment;
}

// The candidates, in their order, that `keep` selects.
template <class Keep>
std::vector<const WindowFactCandidate<WindowGeometry>*> candidatesWhere(
    const std::vector<WindowFactCandidate<WindowGeometry>>& candidates, Keep keep) {
  std::vector<const WindowFactCandidate<WindowGeometry>*> kept;
  for (const auto& candidate : candidates) {
    if (keep(candidate)) kept.push_back(&candidate);
  }
  return kept;
}

bool hasAuthoritativeEvidence(const WindowFactCandidate<WindowGeometry>& candidate) {
  for (const WindowEvidence& evidence : candidate.evidence) {
    if (evidence.reliability == WindowEvidenceReliability::authoritative) return true;
  }
  return false;
}

}  // namespace

CompanionSnapshotPresentationPolicy::CompanionSnapshotPresentationPolicy()
    : CompanionSnapshotPresentationPolicy(CompanionGeometryFusion::composed()) {}

CompanionSnapshotPresentationPolicy::CompanionSnapshotPresentationPolicy(CompanionGeometryFusion fusion)
    : geometryFusion_(std::move(fusion)) {}

CompanionSnapshotPresentationPolicy::Evaluation CompanionSnapshotPresentationPolicy::decision(
    const WindowSnapshot& snapshot, const std::optional<WindowGeometry>& lastPresentationGeometry) {
  if (snapshot.revision == 0) return Decision::awaiting{Reason::initialRevision{}};
  auto fullscreen = fullscreenAfterFacts(snapshot);
  if (!fullscreen) return std::move(fullscreen).error();
  return geometryDecision(snapshot, *fullscreen, lastPresentationGeometry);
}

std::expected<bool, CompanionSnapshotPresentationPolicy::Evaluation>
CompanionSnapshotPresentationPolicy::fullscreenAfterFacts(const WindowSnapshot& snapshot) const {
  const WindowIdentity& identity = snapshot.identity;
  const auto stop = [](Evaluation evaluation) { return std::unexpected(std::move(evaluation)); };

  using Lifecycle = WindowFact<WindowLifecycle>;
  if (std::holds_alternative<Lifecycle::conflicted>(snapshot.lifecycle.value)) {
    return stop(std::unexpected(Failure::lifecycleConflict{identity}));
  }
  if (const auto* unavailable = std::get_if<Lifecycle::unavailable>(&snapshot.lifecycle.value)) {
    return stop(unavailableDecision<Reason::lifecycle>(unavailable->reason));
  }
  switch (std::get<Lifecycle::known>(snapshot.lifecycle.value).candidate.value) {
    case WindowLifecycle::closed:
    case WindowLifecycle::processTerminated:
      return stop(Decision::hidden{SurfaceHiddenReason::targetUnavailable});
    case WindowLifecycle::minimized:
      return stop(Decision::hidden{SurfaceHiddenReason::targetMinimized});
    case WindowLifecycle::live:
      break;
  }

  using Fullscreen = WindowFact<WindowFullscreen>;
  if (std::holds_alternative<Fullscreen::conflicted>(snapshot.fullscreen.value)) {
    return stop(std::unexpected(Failure::fullscreenConflict{identity}));
  }
  if (const auto* unavailable = std::get_if<Fullscreen::unavailable>(&snapshot.fullscreen.value)) {
    return stop(unavailableDecision<Reason::fullscreen>(unavailable->reason));
  }
  const bool fullscreen =
      std::get<Fullscreen::known>(snapshot.fullscreen.value).candidate.value == WindowFullscreen::fullscreen;

  using SpacePhase = WindowFact<DesktopSpacePhase>;
  if (std::holds_alternative<SpacePhase::conflicted>(snapshot.spacePhase.value)) {
    return stop(std::unexpected(Failure::spacePhaseConflict{identity}));
  }
  if (const auto* unavailable = std::get_if<SpacePhase::unavailable>(&snapshot.spacePhase.value)) {
    return stop(unavailableDecision<Reason::spacePhase>(unavailable->reason));
  }
  if (std::get<SpacePhase::known>(snapshot.spacePhase.value).candidate.value == DesktopSpacePhase::transitioning) {
    return stop(Decision::awaiting{Reason::spaceTransition{}});
  }

  using Visibility = WindowFact<WindowVisibility>;
  if (std::holds_alternative<Visibility::conflicted>(snapshot.visibility.value)) {
    return stop(std::unexpected(Failure::visibilityConflict{identity}));
  }
  if (const auto* unavailable = std::get_if<Visibility::unavailable>(&snapshot.visibility.value)) {
    return stop(unavailableDecision<Reason::visibility>(unavailable->reason));
  }
  if (std::get<Visibility::known>(snapshot.visibility.value).candidate.value == WindowVisibility::notOrderedOnScreen) {
    return stop(Decision::hidden{SurfaceHiddenReason::targetUnavailable});
  }
  return fullscreen;
}

CompanionSnapshotPresentationPolicy::Evaluation CompanionSnapshotPresentationPolicy::geometryDecision(
    const WindowSnapshot& snapshot, bool fullscreen, const std::optional<WindowGeometry>& previous) {
  using Geometry = WindowFact<WindowGeometry>;
  if (const auto* unavailable = std::get_if<Geometry::unavailable>(&snapshot.geometry.value)) {
    return unavailableDecision<Reason::geometry>(unavailable->reason);
  }
  if (const auto* known = std::get_if<Geometry::known>(&snapshot.geometry.value)) {
    return knownGeometryDecision(known->candidate, fullscreen, previous);
  }
  const auto& conflicted = std::get<Geometry::conflicted>(snapshot.geometry.value);
  auto resolved = resolveConflictedGeometry(conflicted.candidates, snapshot.identity, fullscreen, previous);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  return Decision::present{modeOf(fullscreen), std::move(*resolved)};
}

CompanionSnapshotPresentationDecision CompanionSnapshotPresentationPolicy::knownGeometryDecision(
    const Candidate& candidate, bool fullscreen, const std::optional<WindowGeometry>& previous) {
  const bool followsCandidate = fullscreen || !previous || geometryFusion_.isTargetPointerInteractionActive();
  if (!followsCandidate &&
      (!hasGeometryEvidenceFrom(candidate, Source::accessibility) || isStaleAccessibilityGeometry(candidate))) {
    // Keeps the companion where it was.
    return Decision::present{CompanionPresentationMode::desktopAttachment, *previous};
  }
  recordPointerGeometryObservation(candidate, fullscreen);
  geometryFusion_.adoptCorroboratedBaseline(candidate);
  return Decision::present{modeOf(fullscreen), candidate.value};
}

std::expected<WindowGeometry, CompanionSnapshotPresentationFailure>
CompanionSnapshotPresentationPolicy::resolveConflictedGeometry(const std::vector<Candidate>& candidates,
                                                               const WindowIdentity& identity, bool fullscreen,
                                                               const std::optional<WindowGeometry>& previous) {
  const auto accessibility = candidatesWhere(
      candidates, [](const Candidate& candidate) { return hasGeometryEvidenceFrom(candidate, Source::accessibility); });
  const auto windowServer = candidatesWhere(
      candidates, [](const Candidate& candidate) { return hasGeometryEvidenceFrom(candidate, Source::windowServer); });

  if (!previous || (!fullscreen && geometryFusion_.isTargetPointerInteractionActive())) {
    if (windowServer.size() == 1) {
      recordPointerGeometryObservation(*windowServer.front(), fullscreen);
      return windowServer.front()->value;
    }
  }
  if (!fullscreen) {
    if (accessibility.empty() && windowServer.size() == 1 && previous) return *previous;
    if (accessibility.size() == 1) {
      if (previous && isStaleAccessibilityGeometry(*accessibility.front())) return *previous;
      if (previous && windowServer.size() == 1) {
        if (auto followed = geometryFusion_.followWindowServerChange(*accessibility.front(), *windowServer.front())) {
          return std::move(*followed);
        }
      }
      return accessibility.front()->value;
    }
  }
  if (accessibility.size() == 1) {
    if (windowServer.size() == 1) return geometryFusion_.fuse(*accessibility.front(), *windowServer.front(), previous);
    return accessibility.front()->value;
  }
  const auto authoritative = candidatesWhere(candidates, hasAuthoritativeEvidence);
  if (authoritative.size() == 1) return authoritative.front()->value;
  if (previous) {
    for (const Candidate& candidate : candidates) {
      if (candidate.value == *previous) return candidate.value;
    }
  }
  return std::unexpected(Failure::geometryConflict{identity, candidates});
}

void CompanionSnapshotPresentationPolicy::recordPointerGeometryObservation(const Candidate& candidate, bool fullscreen) {
  if (fullscreen || !geometryFusion_.isTargetPointerInteractionActive()) return;
  const auto observedAt = newestGeometryEvidenceAt(candidate, Source::windowServer);
  if (!observedAt) return;
  if (!latestPointerGeometryObservedAt_ || *observedAt > *latestPointerGeometryObservedAt_) {
    latestPointerGeometryObservedAt_ = *observedAt;
  }
}

bool CompanionSnapshotPresentationPolicy::isStaleAccessibilityGeometry(const Candidate& candidate) const {
  if (!latestPointerGeometryObservedAt_) return false;
  const auto observedAt = newestGeometryEvidenceAt(candidate, Source::accessibility);
  return observedAt && *observedAt < *latestPointerGeometryObservedAt_;
}

}  // namespace wayfern
