#pragma once
// Whether another window in front of the mascot's target covers the overlay: the proposal tested, the
// evidence of an occluding window, and the decision.
#include <variant>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/shared_values/surface_directive.hpp"
#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/pointer_and_classification_records.hpp"
#include "app/windows/observation_model/window_geometry.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// One placement of the overlay whose occlusion is tested; only the frame of the layout's panel is read.
struct MascotOverlayOcclusionProposal {
  foundation::Uuid id;  // tells the caller, after the evaluation, whether it is still the current one
  MascotPresentationTarget target;
  MascotOverlayLayoutOutput layoutOutput;
  // How the overlay shows when the decision allows it.
  SurfaceLayerIntent layer = SurfaceLayerIntent::floatingOverlay;
  SurfaceInteractionIntent interaction = SurfaceInteractionIntent::interactiveWithoutApplicationActivation;
};

// Frames in the bottom-left global space.
struct MascotOverlayOcclusion {
  WindowIdentity targetIdentity;
  WindowIdentity occludingIdentity;
  int targetOrderIndex = 0;  // of the frontmost of the target's windows
  int occludingOrderIndex = 0;
  AppKitGlobalRect overlayFrame;
  AppKitGlobalRect occludingFrame;
  AppKitGlobalRect intersection;  // of the whole overlay frame, not only its core
  friend bool operator==(const MascotOverlayOcclusion&, const MascotOverlayOcclusion&) = default;
};

struct MascotOverlayOcclusionFailure {
  // None of the target's windows is on screen.
  OBSERVATION_CASE(targetWindowNotOrdered, WindowIdentity identity;);
  // A window covering the overlay was classified `unknown` or `unavailable`.
  OBSERVATION_CASE(unconfirmedWindowKind, WindowIdentity identity; WindowOcclusionClassification classification;);
  // A candidate's frame, or the desktop's reference height, cannot be used: the evaluation's failure.
  OBSERVATION_CASE(geometry, WindowIdentity identity; WindowGeometryNormalizationError error;);
  OBSERVATION_CASES(MascotOverlayOcclusionFailure, targetWindowNotOrdered, unconfirmedWindowKind, geometry);
};

struct MascotOverlayOcclusionDecision {
  OBSERVATION_CASE(occluded, MascotOverlayOcclusion occlusion;);
  // Clear was not established: the target is not ordered, or a covering window was not confirmed.
  OBSERVATION_CASE(unknown, MascotOverlayOcclusionFailure failure;);
  OBSERVATION_CASE(clear, );
  OBSERVATION_CASES(MascotOverlayOcclusionDecision, occluded, unknown, clear);
};

}  // namespace wayfern
