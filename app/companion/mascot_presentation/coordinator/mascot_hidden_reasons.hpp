#pragma once
// Which reason the mascot's overlay is hidden with, for a target that became unavailable and for a
// selection that failed on the surface.
#include "app/companion/mascot_presentation/mascot_presentation_state.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"

namespace wayfern {

// Not eligible for an excluded application or no eligible window, minimized for a minimized window,
// unavailable for everything else.
SurfaceHiddenReason hiddenReasonForUnavailableTarget(const MascotTargetUnavailableReason& reason);

SurfaceHiddenReason hiddenReasonForSurfaceIssue(const MascotSurfaceIssue& issue);

}  // namespace wayfern
