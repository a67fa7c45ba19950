#pragma once
// Why a surface of ours drawn over another application's window (companion panel, mascot overlay,
// permission guide) is not shown. Raw values are the case names.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(SurfaceHiddenReason,
                      userClosed,              // the user closed the surface
                      targetChanged,           // the target window changed
                      targetUnavailable,       // the target window can no longer be used
                      targetMinimized,         //
                      targetNotEligible,       // the window does not qualify for the surface
                      targetEvidenceConflict,  // what is known of the target window conflicts
                      topEdgePoseSuppressed,   // the mascot's top-edge pose is suppressed
                      fullscreenMascotSuppressed,  // the mascot is suppressed on a full-screen window
                      overlayOccluded,             // the overlay is covered by other windows
                      spaceTransition,             // a desktop space change is under way
                      presentationFailure, coordinationFailure, coordinatorStopped, featureDisabled);

}  // namespace wayfern
