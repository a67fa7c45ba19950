#pragma once
// The windows that cover the companion's target or its panel, found in the window server's front-to-back
// on-screen list when the presenter orders the panel in front of the target.
#include <span>
#include <vector>

#include "app/windows/observation_model/on_screen_window_order.hpp"

namespace wayfern {

// The candidates of `windows`, in list order, that are neither the target nor the panel, lie strictly in
// front of the target on the target's layer, are on screen and not fully transparent, and whose non-empty
// frame overlaps the target's frame or the panel's. Coordinate spaces are taken as they are.
std::vector<OnScreenWindowCandidate> findOccludingWindows(const OnScreenWindowCandidate& target,
                                                          const OnScreenWindowCandidate& panel,
                                                          std::span<const OnScreenWindowCandidate> windows);

}  // namespace wayfern
