#include "app/companion/presentation/drag_and_spaces/companion_fullscreen_exit_resolution.hpp"

#include <algorithm>

#include "app/companion/presentation/drag_and_spaces/companion_snapshot_fact_reads.hpp"

namespace wayfern {
namespace {

using WallTime = std::chrono::system_clock::time_point;
using GeometryCandidate = WindowFactCandidate<WindowGeometry>;

void appendWindowServerTimes(const GeometryCandidate& candidate, std::vector<WallTime>& times) {
  for (const auto& evidence : candidate.evidence) {
    if (evidence.source == WindowEvidenceSource::windowServer) times.push_back(evidence.observedAt);
  }
}

}  // namespace

CompanionFullscreenExitGeometryEvidenceRequirement CompanionFullscreenExitGeometryEvidenceRequirement::forExitBeginning(
    std::optional<WallTime> windowedGeometryObservedAt, WallTime now) {
  if (windowedGeometryObservedAt) return observedAtOrAfter{*windowedGeometryObservedAt};
  return observedAfter{now - kFullscreenExitGeometryLead};
}

bool CompanionFullscreenExitGeometryEvidenceRequirement::isSatisfiedBy(WallTime observedAt) const {
  return std::visit(CaseVisitor{[&](const observedAfter& after) { return observedAt > after.time; },
                                [&](const observedAtOrAfter& atOrAfter) { return observedAt >= atOrAfter.time; }},
                    value);
}

std::vector<WallTime> windowServerGeometryObservationDates(const WindowSnapshot& snapshot) {
  std::vector<WallTime> times;
  std::visit(CaseVisitor{[&](const WindowFact<WindowGeometry>::known& known) {
                           appendWindowServerTimes(known.candidate, times);
                         },
                         [&](const WindowFact<WindowGeometry>::conflicted& conflicted) {
                           for (const auto& candidate : conflicted.candidates)
                             appendWindowServerTimes(candidate, times);
                         },
                         [](const WindowFact<WindowGeometry>::unavailable&) {}},
             snapshot.geometry.value);
  return times;
}

bool geometryEvidenceSatisfies(const WindowSnapshot& snapshot,
                               const CompanionFullscreenExitGeometryEvidenceRequirement& requirement) {
  return std::ranges::any_of(windowServerGeometryObservationDates(snapshot),
                             [&](WallTime observedAt) { return requirement.isSatisfiedBy(observedAt); });
}

CompanionResolvedFullscreenExitVerdict resolvedFullscreenExitVerdict(
    const WindowSnapshot& snapshot, CompanionFullscreenTileExitEvidence evidence,
    const CompanionFullscreenExitGeometryEvidenceRequirement& requirement) {
  using Verdict = CompanionResolvedFullscreenExitVerdict;
  if (std::holds_alternative<WindowFact<WindowFullscreen>::conflicted>(snapshot.fullscreen.value)) {
    return Verdict::fullscreenConflict{};
  }
  if (const auto* unavailable = std::get_if<WindowFact<WindowFullscreen>::unavailable>(&snapshot.fullscreen.value)) {
    return Verdict::awaitingFullscreenFact{unavailable->reason};
  }
  const bool spaceIsStable = isKnownFact(snapshot.spacePhase, DesktopSpacePhase::stable);
  if (isKnownFact(snapshot.fullscreen, WindowFullscreen::fullscreen)) {
    if (spaceIsStable && evidence == CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRetained) {
      return Verdict::closeCompanion{};
    }
    return Verdict::awaitingSpaceTransition{};
  }
  if (!spaceIsStable || !geometryEvidenceSatisfies(snapshot, requirement)) return Verdict::awaitingSpaceTransition{};
  return Verdict::finished{};
}

std::optional<WallTime> updatedWindowedGeometryObservedAt(std::optional<WallTime> stored,
                                                          const WindowSnapshot& snapshot, bool presentsAsTile,
                                                          CompanionFullscreenTileExitState tileExitState) {
  if (presentsAsTile) return std::nullopt;
  if (tileExitState == CompanionFullscreenTileExitState::inactive) return stored;
  // Conflicted, unavailable or between spaces: the geometry may still be the full-screen one.
  if (!isKnownFact(snapshot.spacePhase, DesktopSpacePhase::stable)) return stored;
  const auto times = windowServerGeometryObservationDates(snapshot);
  if (times.empty()) return stored;
  const WallTime latest = std::ranges::max(times);
  return stored && *stored >= latest ? stored : std::optional(latest);
}

}  // namespace wayfern
