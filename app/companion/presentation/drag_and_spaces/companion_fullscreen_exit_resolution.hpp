#pragma once
// The hand-over from a full-screen tile back to the desktop: the panel returns beside its target only
// after the tile is gone and the window server reported the target's windowed geometry from after the exit.
#include <chrono>
#include <optional>
#include <vector>

#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// An EWMH window manager gives a window its windowed frame first and then drops the full-screen state
// that ends the tile, so the window server's report of that frame can come a little before the exit
// begins and never again while the window stays put. Geometry observed up to this long before the exit
// began counts as from after it; a full-screen frame is that old only for a tile of under a second.
inline constexpr std::chrono::milliseconds kFullscreenExitGeometryLead{1000};

// How fresh window-server geometry must be before the companion may go back to the desktop.
struct CompanionFullscreenExitGeometryEvidenceRequirement {
  OBSERVATION_CASE(observedAfter, std::chrono::system_clock::time_point time;);
  OBSERVATION_CASE(observedAtOrAfter, std::chrono::system_clock::time_point time;);
  OBSERVATION_CASES(CompanionFullscreenExitGeometryEvidenceRequirement, observedAfter, observedAtOrAfter);

  // At or after the windowed geometry seen while the tile existed; without one, strictly after `now`,
  // the moment the exit began, less the lead above.
  static CompanionFullscreenExitGeometryEvidenceRequirement forExitBeginning(
      std::optional<std::chrono::system_clock::time_point> windowedGeometryObservedAt,
      std::chrono::system_clock::time_point now);

  bool isSatisfiedBy(std::chrono::system_clock::time_point observedAt) const;
};

struct CompanionFullscreenExitResolution {
  // The tile exit has begun; its evidence is awaited.
  OBSERVATION_CASE(resolving, CompanionFullscreenExitGeometryEvidenceRequirement geometryRequirement;);
  // The tile is gone; a snapshot meeting the requirement is awaited.
  OBSERVATION_CASE(resolved, CompanionFullscreenTileExitEvidence evidence =
                                 CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved;
                   CompanionFullscreenExitGeometryEvidenceRequirement geometryRequirement;);
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASES(CompanionFullscreenExitResolution, resolving, resolved, inactive);
};

// What a snapshot means for a resolved exit.
struct CompanionResolvedFullscreenExitVerdict {
  // The full-screen fact is conflicted: a terminal failure.
  OBSERVATION_CASE(fullscreenConflict, );
  // The full-screen fact is unavailable: wait with its reason.
  OBSERVATION_CASE(awaitingFullscreenFact, WindowFactUnavailableReason reason;);
  // Still waiting for the space transition to settle.
  OBSERVATION_CASE(awaitingSpaceTransition, );
  // The target stayed in its own full-screen space: the companion closes.
  OBSERVATION_CASE(closeCompanion, );
  // Windowed on a stable space with fresh window-server geometry: the hand-over is over.
  OBSERVATION_CASE(finished, );
  OBSERVATION_CASES(CompanionResolvedFullscreenExitVerdict, fullscreenConflict, awaitingFullscreenFact,
                    awaitingSpaceTransition, closeCompanion, finished);
};

// The observation times of the window-server evidence of the snapshot's geometry: of the known candidate,
// or of every conflicted candidate in order; none when the geometry is unavailable.
std::vector<std::chrono::system_clock::time_point> windowServerGeometryObservationDates(const WindowSnapshot& snapshot);

bool geometryEvidenceSatisfies(const WindowSnapshot& snapshot,
                               const CompanionFullscreenExitGeometryEvidenceRequirement& requirement);

CompanionResolvedFullscreenExitVerdict resolvedFullscreenExitVerdict(
    const WindowSnapshot& snapshot, CompanionFullscreenTileExitEvidence evidence,
    const CompanionFullscreenExitGeometryEvidenceRequirement& requirement);

// The windowed-geometry time kept while a tile exists: cleared by a presentation as a tile, advanced
// (never moved back) by a desktop presentation on a settled space while the tile bridge holds a tile.
std::optional<std::chrono::system_clock::time_point> updatedWindowedGeometryObservedAt(
    std::optional<std::chrono::system_clock::time_point> stored, const WindowSnapshot& snapshot, bool presentsAsTile,
    CompanionFullscreenTileExitState tileExitState);

}  // namespace wayfern
