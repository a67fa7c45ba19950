#pragma once
// Values the mascot presenter and coordinator tests share: stamps of one resolver's scopes, snapshots of
// one window, presentation targets made from them and directives aimed at those targets.
#include <cstdint>

#include "app/companion/mascot_overlay/presenting/mascot_overlay_presenting.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern::testing {

// The scopes of one resolver: every stamp made from one `MascotStamps` may follow the others.
struct MascotStamps {
  foundation::Uuid selectionScope = foundation::Uuid::random();
  foundation::Uuid evaluationScope = foundation::Uuid::random();

  MascotSelectionID selection(std::uint64_t sequence) const {
    return {foundation::Uuid::random(), selectionScope, sequence};
  }
  MascotTargetEvaluationContext evaluation(const MascotSelectionID& selectionID, std::uint64_t sequence) const {
    return {{foundation::Uuid::random(), evaluationScope, sequence},
            selectionID,
            MascotTargetEvaluationTrigger::frontmostApplicationChanged};
  }
};

// A snapshot with only its stamps set (every fact not observed).
inline WindowSnapshot bareSnapshot(WindowObservationID observation, WindowIdentity identity, std::uint64_t revision) {
  WindowSnapshot snapshot = WindowSnapshot::initial(observation, identity);
  snapshot.revision = revision;
  snapshot.geometryRevision = {revision};
  return snapshot;
}

inline MascotPresentationTarget presentationTargetOf(const MascotTargetEvaluationContext& evaluation,
                                                     const WindowSnapshot& snapshot,
                                                     WindowGeometry geometry = geometryAt(100, 100)) {
  const WindowEvidence evidence = evidenceOf(WindowEvidenceSource::windowServer);
  return {evaluation,
          WindowSnapshotToken::of(snapshot),
          WindowEvidenceBundle(evidence),
          {std::move(geometry), {evidence}, MascotPresentationGeometryDecision::known},
          MascotFullscreenWindowFrameResolution::unavailable{
              MascotFullscreenWindowFrameFailure::seedMissing{snapshot.identity}}};
}

inline MascotOverlayDirective visibleDirectiveOf(const SurfaceID& surface, std::uint64_t sequence,
                                                 MascotPresentationTarget target,
                                                 AppKitGlobalRect frame = globalRect(700, 690, 56, 56),
                                                 SurfaceLayerIntent layer = SurfaceLayerIntent::floatingOverlay) {
  return {surface,
          {surface, sequence},
          std::move(target),
          SurfaceVisibility::visible{},
          {frame},
          layer,
          SurfaceInteractionIntent::interactiveWithoutApplicationActivation};
}

inline MascotOverlayDirective hiddenDirectiveOf(const MascotOverlayDirective& shown, std::uint64_t sequence,
                                                SurfaceHiddenReason reason = SurfaceHiddenReason::targetChanged) {
  MascotOverlayDirective hidden = shown;
  hidden.commandID.sequence = sequence;
  hidden.visibility = SurfaceVisibility::hidden{reason};
  return hidden;
}

}  // namespace wayfern::testing
