#pragma once
// The coordinator's recovery: how it restarts target resolution, where it stands, and the last issue it
// recorded.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_coordinator_failure.hpp"
#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"
#include "app/companion/mascot_target_resolution/mascot_overlay_presentation_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_resolution_state.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolution_controller.hpp"
#include "app/shared_values/system_permission.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_evidence.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// `automatic`: a restart builds a fresh controller (a new eligibility policy, resolver and sources, as
// at launch), and nothing starts while accessibility is not granted; both operations run on the main
// thread. `disabled`: monitoring never starts, and issues are recorded but never acted on.
struct MascotPresentationRecovery {
  struct automatic {
    std::function<std::shared_ptr<MascotTargetResolutionController>()> makeResolution;
    std::function<SystemPermissionAuthorization()> accessibilityAuthorization;
  };
  struct disabled {};
  using Case = std::variant<automatic, disabled>;
  template <class C>
    requires std::is_constructible_v<Case, C>
  MascotPresentationRecovery(C chosen) : value(std::move(chosen)) {}  // NOLINT: built from either case
  Case value;
};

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
