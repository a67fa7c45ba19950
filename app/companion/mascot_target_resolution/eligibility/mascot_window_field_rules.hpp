#pragma once
// The rules a window must pass on its own fields before the desktop or the accessibility interface is
// asked about it, in their order; the first that fails names the reason. A window's layer is not
// examined.
#include <optional>

#include "app/companion/mascot_target_resolution/eligibility/mascot_owned_window_classification_source.hpp"
#include "app/companion/mascot_target_resolution/mascot_window_eligibility_results.hpp"
#include "app/windows/observation_model/desktop_topology.hpp"
#include "app/windows/observation_model/on_screen_window_order.hpp"

namespace wayfern {

struct MascotWindowEligibilityConfiguration;

// nullopt when the window passes every field rule. This application's windows are asked of `owned`
// (main thread).
std::optional<MascotWindowIneligibilityReason> fieldRuleRejection(const OnScreenWindowCandidate& candidate,
                                                                  const MascotWindowEligibilityConfiguration& configuration,
                                                                  MascotOwnedWindowClassificationSource& owned);

// Whether `frame` shares an area with some display's frame; touching an edge does not count.
bool liesOnADisplay(const AppKitGlobalRect& frame, const DesktopTopology& topology);

}  // namespace wayfern
