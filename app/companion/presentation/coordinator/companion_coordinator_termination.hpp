#pragma once
// How a coordinator asks its owner to end the companion activation, and why its target ended when the
// host stops it for that reason.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionCoordinatorTerminationRequest, targetWindowClosed, targetProcessTerminated,
                      coordinatorFailed);

FOUNDATION_NAMED_ENUM(CompanionTargetTerminationEvidence, windowClosed, processTerminated);

// preserveCurrentActivity: the target is left as active or inactive as it is; activateBeforePresentation:
// `start` brings it to the front before the companion is shown.
FOUNDATION_NAMED_ENUM(CompanionInitialTargetActivationPolicy, preserveCurrentActivity, activateBeforePresentation);

}  // namespace wayfern
