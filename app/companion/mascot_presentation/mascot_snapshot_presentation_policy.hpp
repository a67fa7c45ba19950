#pragma once
// What one snapshot of the target window means for the mascot: wait for more facts, give the target up,
// pause while the desktop changes space, or present on a window geometry. Disagreeing geometry sources
// are settled by window-server evidence, then authority, then the geometry presented before; any other
// disagreement fails with the values and their evidence.
#include <expected>
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_fact_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotPresentationSuspensionReason, spaceTransitioning);

// The fact still to be observed (always with `notObserved`), or the observation's first snapshot.
struct MascotSnapshotAwaitingReason {
  OBSERVATION_CASE(geometry, WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(lifecycle, WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(visibility, WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(fullscreen, WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(spacePhase, WindowFactUnavailableReason reason;);
  OBSERVATION_CASE(initialRevision, );
  OBSERVATION_CASES(MascotSnapshotAwaitingReason, geometry, lifecycle, visibility, fullscreen, spacePhase,
                    initialRevision);
};

struct MascotSnapshotPresentationDecision {
  OBSERVATION_CASE(awaiting, MascotSnapshotAwaitingReason reason;);
  OBSERVATION_CASE(unavailable, MascotTargetUnavailableReason reason; std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(suspend, MascotPresentationSuspensionReason reason{}; std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(present, MascotPresentationGeometry geometry;);
  OBSERVATION_CASES(MascotSnapshotPresentationDecision, awaiting, unavailable, suspend, present);
};

// The conflicted fact's candidates, copied in order.
using MascotGeometryConflictCandidate = WindowFactCandidate<WindowGeometry>;
using MascotLifecycleConflictCandidate = WindowFactCandidate<WindowLifecycle>;
using MascotVisibilityConflictCandidate = WindowFactCandidate<WindowVisibility>;
using MascotFullscreenConflictCandidate = WindowFactCandidate<WindowFullscreen>;
using MascotSpacePhaseConflictCandidate = WindowFactCandidate<DesktopSpacePhase>;

struct MascotSnapshotPresentationFailure {
  OBSERVATION_CASE(geometryConflict, WindowIdentity identity; std::vector<MascotGeometryConflictCandidate> candidates;);
  OBSERVATION_CASE(lifecycleConflict, WindowIdentity identity;
                   std::vector<MascotLifecycleConflictCandidate> candidates;);
  OBSERVATION_CASE(visibilityConflict, WindowIdentity identity;
                   std::vector<MascotVisibilityConflictCandidate> candidates;);
  OBSERVATION_CASE(fullscreenConflict, WindowIdentity identity;
                   std::vector<MascotFullscreenConflictCandidate> candidates;);
  OBSERVATION_CASE(spacePhaseConflict, WindowIdentity identity;
                   std::vector<MascotSpacePhaseConflictCandidate> candidates;);
  OBSERVATION_CASES(MascotSnapshotPresentationFailure, geometryConflict, lifecycleConflict, visibilityConflict,
                    fullscreenConflict, spacePhaseConflict);
};

struct MascotSnapshotPresentationPolicy {
  // Revision 0 waits; then lifecycle, full screen, space phase and visibility in this order, the first
  // that does not let evaluation continue deciding; then the geometry. `continuity` is the geometry the
  // mascot was last presented on.
  std::expected<MascotSnapshotPresentationDecision, MascotSnapshotPresentationFailure> decide(
      const WindowSnapshot& snapshot, const std::optional<WindowGeometry>& continuity) const;
};

}  // namespace wayfern
