#include "app/companion/mascot_target_resolution/mascot_target_resolution_failure.hpp"
#include "app/companion/mascot_target_resolution/mascot_target_unavailable_reason.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotTargetResolutionFailure, MascotTargetResolutionFailure::Case);
FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(MascotTargetUnavailableReason, MascotTargetUnavailableReason::Case);

}  // namespace wayfern
