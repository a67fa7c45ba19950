#pragma once
// The visual order of the windows that could carry the mascot, front to back: two readings of the order
// agree when these are equal, whatever else moved. The window layer plays no part.
#include <vector>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/eligibility/mascot_window_eligibility_policy.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"
#include "app/windows/observation_model/window_identity.hpp"

namespace wayfern {

// Keeps a window unless its process is excluded, it is one of our attached surfaces (or one of our
// windows the application does not know), it is off screen or fully transparent, or it is empty or
// narrower than the policy's minimum. Main thread.
std::vector<WindowIdentity> visualOrderSignature(const OnScreenWindowOrderSnapshot& snapshot,
                                                 const MascotWindowEligibilityConfiguration& rules,
                                                 MascotOwnedWindowClassificationSource& ownedWindows);

}  // namespace wayfern
