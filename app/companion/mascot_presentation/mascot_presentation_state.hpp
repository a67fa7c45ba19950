#pragma once
// What the mascot is doing, as its surface states it: resolving, targeted, suspended, unavailable,
// conflicted, failed (before or within a selection) or inactive, and why presentation failed.
#include <optional>
#include <variant>
#include <vector>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_presentation/mascot_snapshot_presentation_policy.hpp"
#include "app/companion/mascot_presentation/mascot_surface_transition_error.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_presentation_target.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_event.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/shared_values/surface_attachment_error.hpp"
#include "app/windows/observation_controller/window_observation_controller_event.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"

namespace wayfern {

struct MascotSurfaceIssue {
  OBSERVATION_CASE(targeting, MascotTargetResolutionControllerIssue issue;);
  OBSERVATION_CASE(observationCreation, WindowObservationControllerCreationFailure failure;);
  OBSERVATION_CASE(observation, WindowObservationControllerFailure failure;);
  OBSERVATION_CASE(snapshot, MascotSnapshotPresentationFailure failure;);
  OBSERVATION_CASE(coordination, MascotPresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(attachment, SurfaceAttachmentError error;);
  OBSERVATION_CASE(overlayPresentation, MascotOverlayPresentationFailure failure;);
  OBSERVATION_CASES_OUT_OF_LINE(MascotSurfaceIssue, targeting, observationCreation, observation, snapshot, coordination,
                                attachment, overlayPresentation);
};

struct MascotPresentationUnavailableReason {
  // From target resolution or from the snapshot policy.
  OBSERVATION_CASE(target, MascotTargetUnavailableReason reason;);
  OBSERVATION_CASE(overlayLayout, MascotOverlayLayoutFailure failure;);
  OBSERVATION_CASES(MascotPresentationUnavailableReason, target, overlayLayout);
};

struct MascotSuspendedPresentation {
  MascotTargetEvaluationContext evaluation;
  WindowSnapshotToken snapshotToken;  // of the snapshot that caused the suspension
  MascotPresentationSuspensionReason reason = MascotPresentationSuspensionReason::spaceTransitioning;
  std::vector<WindowEvidence> evidence;
  std::optional<MascotPresentationTarget> lastTarget;  // the last target accepted before the suspension
};

struct MascotPresentationState {
  OBSERVATION_CASE(resolving, MascotTargetEvaluationContext evaluation;);
  OBSERVATION_CASE(targeted, MascotPresentationTarget target;);
  OBSERVATION_CASE(suspended, MascotSuspendedPresentation presentation;);
  OBSERVATION_CASE(unavailable, MascotTargetEvaluationContext evaluation; MascotPresentationUnavailableReason reason;
                   std::vector<WindowEvidence> evidence;);
  OBSERVATION_CASE(conflicted, MascotTargetEvaluationContext evaluation; MascotTargetConflict conflict;);
  OBSERVATION_CASE(failedBeforeSelection, MascotSurfaceIssue issue;);
  OBSERVATION_CASE(failed, MascotTargetEvaluationContext evaluation; MascotSurfaceIssue issue;);
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASES(MascotPresentationState, resolving, targeted, suspended, unavailable, conflicted,
                    failedBeforeSelection, failed, inactive);

  MascotPresentationPhase phase() const;
  // For `targeted` the target's evaluation, for `suspended` the suspended presentation's; none for
  // `failedBeforeSelection` and `inactive`.
  std::optional<MascotTargetEvaluationContext> evaluation() const;
  std::optional<MascotSelectionID> selectionID() const;
};

}  // namespace wayfern
