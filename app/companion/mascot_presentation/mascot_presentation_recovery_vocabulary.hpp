#pragma once
// The coordinator's recovery: where it stands, and the last issue it recorded.
#include <variant>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `inactive`: no monitoring (before start, after stop, or recovery disabled); `monitoring`: healthy or
// nothing pending; `scheduled`: a restart is due; `restarting`: one is in progress.
FOUNDATION_NAMED_ENUM(MascotPresentationRecoveryState, inactive, monitoring, waitingForAccessibility, scheduled,
                      restarting);

struct MascotPresentationRecoveryIssue {
  OBSERVATION_CASE(coordination, MascotPresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(selection, MascotSurfaceIssue issue;);
  OBSERVATION_CASE(resolution, MascotTargetResolutionControllerIssue issue;);
  OBSERVATION_CASE(unavailable, MascotTargetUnavailableReason reason;);
  OBSERVATION_CASE(layout, MascotOverlayLayoutFailure failure;);
  OBSERVATION_CASE(supplementaryRecoveryExhausted, WindowEvidenceSource source{}; int attempts = 0;);
  OBSERVATION_CASE(start, MascotTargetResolutionControllerStartFailure failure;);
  OBSERVATION_CASE(cleanup, MascotOverlayPresentationFailure failure;);
  OBSERVATION_CASE(observationRestart, MascotPresentationTransitionError error;);
  // Target resolution finished without an issue of its own.
  OBSERVATION_CASE(resolutionFinished, );
  OBSERVATION_CASES_OUT_OF_LINE(MascotPresentationRecoveryIssue, coordination, selection, resolution, unavailable,
                                layout, supplementaryRecoveryExhausted, start, cleanup, observationRestart,
                                resolutionFinished);
};

}  // namespace wayfern
