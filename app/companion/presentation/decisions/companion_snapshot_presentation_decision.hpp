#pragma once
// What one snapshot of the target means for the companion: wait, hide for a reason, or be presented in a
// mode against a geometry; and the contradictions of the snapshot's facts that end the companion.
#include <variant>
#include <vector>

#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/companion/presentation/decisions/companion_snapshot_awaiting_reason.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

struct CompanionSnapshotPresentationDecision {
  OBSERVATION_CASE(awaiting, CompanionSnapshotAwaitingReason reason = CompanionSnapshotAwaitingReason::initialRevision{};);
  // Only targetUnavailable or targetMinimized.
  OBSERVATION_CASE(hidden, SurfaceHiddenReason reason = SurfaceHiddenReason::targetUnavailable;);
  // fullscreenTile exactly when the window is known to be full screen.
  OBSERVATION_CASE(present, CompanionPresentationMode mode = CompanionPresentationMode::desktopAttachment;
                   WindowGeometry geometry;);
  OBSERVATION_CASES(CompanionSnapshotPresentationDecision, awaiting, hidden, present);
};

// One candidate of a conflicted geometry fact, with its whole evidence list.
using CompanionGeometryConflictCandidate = WindowFactCandidate<WindowGeometry>;

struct CompanionSnapshotPresentationFailure {
  // The resolution rules settled on no candidate; every candidate of the fact, in its order.
  OBSERVATION_CASE(geometryConflict, WindowIdentity identity;
                   std::vector<CompanionGeometryConflictCandidate> candidates;);
  OBSERVATION_CASE(lifecycleConflict, WindowIdentity identity;);
  OBSERVATION_CASE(fullscreenConflict, WindowIdentity identity;);
  OBSERVATION_CASE(spacePhaseConflict, WindowIdentity identity;);
  OBSERVATION_CASE(visibilityConflict, WindowIdentity identity;);
  OBSERVATION_CASES(CompanionSnapshotPresentationFailure, geometryConflict, lifecycleConflict, fullscreenConflict,
                    spacePhaseConflict, visibilityConflict);
};

}  // namespace wayfern
