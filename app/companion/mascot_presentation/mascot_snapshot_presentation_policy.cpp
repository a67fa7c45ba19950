#include "app/companion/mascot_presentation/mascot_snapshot_presentation_policy.hpp"

#include <algorithm>
#include <utility>

namespace wayfern {

namespace {

using SnapshotDecision = MascotSnapshotPresentationDecision;
using SnapshotFailure = MascotSnapshotPresentationFailure;
using SnapshotAwaiting = MascotSnapshotAwaitingReason;
using SnapshotUnavailable = MascotTargetUnavailableReason;
using SnapshotFactKind = WindowObservedFactKind;

// No decision yet: the next fact is looked at.
using SnapshotStep = std::expected<std::optional<SnapshotDecision>, SnapshotFailure>;

SnapshotFailure conflictOf(WindowIdentity identity, const std::vector<MascotGeometryConflictCandidate>& candidates) {
  return SnapshotFailure::geometryConflict{identity, candidates};
}
SnapshotFailure conflictOf(WindowIdentity identity, const std::vector<MascotLifecycleConflictCandidate>& candidates) {
  return SnapshotFailure::lifecycleConflict{identity, candidates};
}
SnapshotFailure conflictOf(WindowIdentity identity, const std::vector<MascotVisibilityConflictCandidate>& candidates) {
  return SnapshotFailure::visibilityConflict{identity, candidates};
}
SnapshotFailure conflictOf(WindowIdentity identity, const std::vector<MascotFullscreenConflictCandidate>& candidates) {
  return SnapshotFailure::fullscreenConflict{identity, candidates};
}
SnapshotFailure conflictOf(WindowIdentity identity, const std::vector<MascotSpacePhaseConflictCandidate>& candidates) {
  return SnapshotFailure::spacePhaseConflict{identity, candidates};
}

SnapshotAwaiting awaitingOf(SnapshotFactKind kind, const WindowFactUnavailableReason& reason) {
  switch (kind) {
    case SnapshotFactKind::geometry:
      return SnapshotAwaiting::geometry{reason};
    case SnapshotFactKind::lifecycle:
      return SnapshotAwaiting::lifecycle{reason};
    case SnapshotFactKind::visibility:
      return SnapshotAwaiting::visibility{reason};
    case SnapshotFactKind::fullscreen:
      return SnapshotAwaiting::fullscreen{reason};
    case SnapshotFactKind::spacePhase:
      return SnapshotAwaiting::spacePhase{reason};
  }
  std::unreachable();
}

// The rules every fact shares; `known` decides a known value.
template <class Value, class KnownRule>
SnapshotStep decideFact(const WindowSnapshot& snapshot, const WindowFact<Value>& fact, SnapshotFactKind kind,
                        KnownRule known) {
  using Fact = WindowFact<Value>;
  return std::visit(CaseVisitor{
                        [&](const typename Fact::known& k) -> SnapshotStep { return known(k.candidate); },
                        [&](const typename Fact::conflicted& c) -> SnapshotStep {
                          return std::unexpected(conflictOf(snapshot.identity, c.candidates));
                        },
                        [&](const typename Fact::unavailable& u) -> SnapshotStep {
                          if (std::holds_alternative<WindowFactUnavailableReason::notObserved>(u.reason.value)) {
                            return SnapshotDecision::awaiting{awaitingOf(kind, u.reason)};
                          }
                          return SnapshotDecision::unavailable{
                              SnapshotUnavailable::targetFactUnavailable{snapshot.identity, kind, u.reason},
                              u.evidence};
                        },
                    },
                    fact.value);
}

SnapshotStep lifecycleDecision(const WindowSnapshot& snapshot) {
  const WindowIdentity identity = snapshot.identity;
  return decideFact(snapshot, snapshot.lifecycle, SnapshotFactKind::lifecycle,
                    [&](const WindowFactCandidate<WindowLifecycle>& known) -> SnapshotStep {
                      const auto gone = [&](SnapshotUnavailable reason) -> SnapshotStep {
                        return SnapshotDecision::unavailable{std::move(reason), known.evidence};
                      };
                      switch (known.value) {
                        case WindowLifecycle::live:
                          return std::nullopt;
                        case WindowLifecycle::minimized:
                          return gone(SnapshotUnavailable::targetMinimized{identity});
                        case WindowLifecycle::closed:
                          return gone(SnapshotUnavailable::targetClosed{identity});
                        case WindowLifecycle::processTerminated:
                          return gone(SnapshotUnavailable::targetProcessTerminated{identity.processID});
                      }
                      std::unreachable();
                    });
}

SnapshotStep fullscreenDecision(const WindowSnapshot& snapshot) {
  // Full screen does not stop the mascot here; the group's frame is resolved elsewhere.
  return decideFact(snapshot, snapshot.fullscreen, SnapshotFactKind::fullscreen,
                    [](const WindowFactCandidate<WindowFullscreen>&) -> SnapshotStep { return std::nullopt; });
}

SnapshotStep spacePhaseDecision(const WindowSnapshot& snapshot) {
  return decideFact(
      snapshot, snapshot.spacePhase, SnapshotFactKind::spacePhase,
      [](const WindowFactCandidate<DesktopSpacePhase>& known) -> SnapshotStep {
        if (known.value == DesktopSpacePhase::stable) return std::nullopt;
        return SnapshotDecision::suspend{MascotPresentationSuspensionReason::spaceTransitioning, known.evidence};
      });
}

SnapshotStep visibilityDecision(const WindowSnapshot& snapshot) {
  return decideFact(snapshot, snapshot.visibility, SnapshotFactKind::visibility,
                    [&](const WindowFactCandidate<WindowVisibility>& known) -> SnapshotStep {
                      if (known.value == WindowVisibility::orderedOnScreen) return std::nullopt;
                      return SnapshotDecision::unavailable{
                          SnapshotUnavailable::targetNotOrderedOnScreen{snapshot.identity}, known.evidence};
                    });
}

const MascotGeometryConflictCandidate* onlyCandidateWith(const std::vector<MascotGeometryConflictCandidate>& candidates,
                                                         bool (*qualifies)(const WindowEvidence&)) {
  const MascotGeometryConflictCandidate* found = nullptr;
  for (const MascotGeometryConflictCandidate& candidate : candidates) {
    if (std::ranges::none_of(candidate.evidence, qualifies)) continue;
    if (found) return nullptr;
    found = &candidate;
  }
  return found;
}

SnapshotDecision presentCandidate(const MascotGeometryConflictCandidate& candidate,
                                  MascotPresentationGeometryDecision how) {
  return SnapshotDecision::present{{candidate.value, candidate.evidence, how}};
}

std::expected<SnapshotDecision, SnapshotFailure> geometryDecision(const WindowSnapshot& snapshot,
                                                                  const std::optional<WindowGeometry>& continuity) {
  using GeometryHow = MascotPresentationGeometryDecision;
  if (const auto* conflict = std::get_if<WindowFact<WindowGeometry>::conflicted>(&snapshot.geometry.value)) {
    const auto& candidates = conflict->candidates;
    if (const auto* chosen = onlyCandidateWith(
            candidates, [](const WindowEvidence& e) { return e.source == WindowEvidenceSource::windowServer; })) {
      return presentCandidate(*chosen, GeometryHow::windowServerDuringConflict);
    }
    if (const auto* chosen = onlyCandidateWith(candidates, [](const WindowEvidence& e) {
          return e.reliability == WindowEvidenceReliability::authoritative;
        })) {
      return presentCandidate(*chosen, GeometryHow::authoritativeDuringConflict);
    }
    if (continuity) {
      const auto same = std::ranges::find(candidates, *continuity, &MascotGeometryConflictCandidate::value);
      if (same != candidates.end()) return presentCandidate(*same, GeometryHow::continuityDuringConflict);
    }
  }
  auto step = decideFact(snapshot, snapshot.geometry, SnapshotFactKind::geometry,
                         [](const WindowFactCandidate<WindowGeometry>& known) -> SnapshotStep {
                           return presentCandidate(known, GeometryHow::known);
                         });
  if (!step) return std::unexpected(std::move(step).error());
  return std::move(**step);
}

}  // namespace

std::expected<MascotSnapshotPresentationDecision, MascotSnapshotPresentationFailure>
MascotSnapshotPresentationPolicy::decide(const WindowSnapshot& snapshot,
                                         const std::optional<WindowGeometry>& continuity) const {
  if (snapshot.revision == 0) return SnapshotDecision::awaiting{SnapshotAwaiting::initialRevision{}};
  for (SnapshotStep (*factStep)(const WindowSnapshot&) :
       {lifecycleDecision, fullscreenDecision, spacePhaseDecision, visibilityDecision}) {
    SnapshotStep step = factStep(snapshot);
    if (!step) return std::unexpected(std::move(step).error());
    if (*step) return std::move(**step);
  }
  return geometryDecision(snapshot, continuity);
}

}  // namespace wayfern
