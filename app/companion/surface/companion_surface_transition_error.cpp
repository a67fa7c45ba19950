#include "app/companion/surface/companion_surface_transition_error.hpp"

namespace wayfern {

FOUNDATION_DEFINE_OUT_OF_LINE_VALUE_MEMBERS(CompanionSurfaceTransitionError, CompanionSurfaceTransitionError::Case);

}  // namespace wayfern
