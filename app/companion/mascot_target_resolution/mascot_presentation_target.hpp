#pragma once
// One showing of the mascot: the evaluation that resolved its window, the snapshot being shown, the
// resolution's evidence, the geometry placed on and the window's full-screen group. It is the target of
// every mascot surface directive.
#include <vector>

#include "app/companion/mascot_target_resolution/mascot_fullscreen_window_frame.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_identities.hpp"
#include "app/shared_values/surface_directive_target.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

// How the geometry was obtained: simply known, or chosen while the observation sources disagreed.
enum class MascotPresentationGeometryDecision {
  known,
  continuityDuringConflict,     // the candidate equal to the geometry presented before
  windowServerDuringConflict,   // the only candidate with window-server evidence
  authoritativeDuringConflict,  // the only candidate with authoritative evidence
};

struct MascotPresentationGeometry {
  WindowGeometry value;
  std::vector<WindowEvidence> evidence;
  MascotPresentationGeometryDecision decision = MascotPresentationGeometryDecision::known;
  friend bool operator==(const MascotPresentationGeometry&, const MascotPresentationGeometry&) = default;
};

struct MascotPresentationTarget {
  static constexpr AttachedSurfaceKind attachedSurfaceKind = AttachedSurfaceKind::mascot;

  MascotTargetEvaluationContext evaluation;
  WindowSnapshotToken snapshotToken;
  WindowEvidenceBundle evidence;
  MascotPresentationGeometry geometry;
  MascotFullscreenWindowFrameResolution fullscreenWindowFrame;

  // The raw values of the selection and of the evaluation.
  SurfaceTargetContextID targetContextID() const { return {evaluation.selectionID.rawValue, evaluation.id.rawValue}; }
};

static_assert(SurfaceDirectiveTarget<MascotPresentationTarget>);

}  // namespace wayfern
