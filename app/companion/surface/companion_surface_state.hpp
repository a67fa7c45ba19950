#pragma once
// What the companion panel's surface is doing: not bound to an activation, bound to its target without a
// directive yet, shown, or hidden for a reason.
#include <variant>

#include "app/companion/model/identity/companion_window_target.hpp"
#include "app/shared_values/surface_hidden_reason.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionSurfaceState {
  OBSERVATION_CASE(inactive, );
  OBSERVATION_CASE(bound, CompanionWindowTarget target;);
  OBSERVATION_CASE(visible, CompanionWindowTarget target;);
  OBSERVATION_CASE(hidden, CompanionWindowTarget target; SurfaceHiddenReason reason = SurfaceHiddenReason::userClosed;);
  OBSERVATION_CASES(CompanionSurfaceState, inactive, bound, visible, hidden);
};

}  // namespace wayfern
