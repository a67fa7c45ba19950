#pragma once
// Values the mascot presentation tests share: selections and evaluations of fixed scopes, snapshots of
// one window, and the target made from a snapshot.
#include <cstdint>

#include <gtest/gtest.h>

#include "app/companion/mascot_presentation/mascot_surface_model.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern::testing {

inline const foundation::Uuid kMascotSelectionScope = foundation::Uuid::random();
inline const foundation::Uuid kMascotEvaluationScope = foundation::Uuid::random();
inline const WindowIdentity kMascotWindow{42, 900};
inline const WindowEvidence kMascotEvidence = evidenceOf(WindowEvidenceSource::windowServer);
// A seated figure's panel.
inline const AppKitGlobalRect kMascotPanelFrame{{1435, 786, 56, 56}};

inline MascotSelectionID mascotSelection(std::uint64_t sequence) {
  return {foundation::Uuid::random(), kMascotSelectionScope, sequence};
}

inline MascotTargetEvaluationContext mascotEvaluationOf(const MascotSelectionID& selectionID, std::uint64_t sequence) {
  return {{foundation::Uuid::random(), kMascotEvaluationScope, sequence},
          selectionID,
          MascotTargetEvaluationTrigger::frontmostApplicationChanged};
}

inline WindowSnapshot mascotSnapshotOf(WindowObservationID observation, std::uint64_t revision,
                                       WindowIdentity identity = kMascotWindow) {
  WindowSnapshot snapshot = WindowSnapshot::initial(observation, identity);
  snapshot.revision = revision;
  snapshot.geometryRevision = {revision};
  return snapshot;
}

inline MascotPresentationTarget mascotTargetOf(const MascotTargetEvaluationContext& evaluation,
                                               const WindowSnapshot& snapshot) {
  return {evaluation,
          WindowSnapshotToken::of(snapshot),
          WindowEvidenceBundle(kMascotEvidence),
          {geometryAt(100, 100), {kMascotEvidence}, MascotPresentationGeometryDecision::known},
          MascotFullscreenWindowFrameResolution::unavailable{
              MascotFullscreenWindowFrameFailure::seedMissing{snapshot.identity}}};
}

// A surface model targeting one window at revision 3 of one observation.
struct TargetedMascotSurface {
  MascotSurfaceModel model{SurfaceID{foundation::Uuid::random()}};
  MascotSelectionID selectionID = mascotSelection(1);
  MascotTargetEvaluationContext evaluation = mascotEvaluationOf(selectionID, 1);
  WindowObservationID observation = WindowObservationID::random();
  WindowSnapshot snapshot = mascotSnapshotOf(observation, 3);
  MascotPresentationTarget target = mascotTargetOf(evaluation, snapshot);

  TargetedMascotSurface() {
    EXPECT_TRUE(model.beginSelection(evaluation).has_value());
    EXPECT_TRUE(model.presentTarget(target, snapshot).has_value());
  }
};

}  // namespace wayfern::testing
