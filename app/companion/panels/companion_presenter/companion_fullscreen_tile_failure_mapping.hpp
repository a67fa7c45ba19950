#pragma once
// The presenter's account of a tile bridge failure: what the coordinator needs to know of it, without the
// tile's numbers, and every missing piece of the window server's tile interface as one contract failure.
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"
#include "app/companion/model/presentation/companion_fullscreen_tile_failure.hpp"

namespace wayfern {

CompanionFullscreenTileFailure companionFullscreenTileFailureOf(const MacOSFullscreenTileBridgeFailure& failure);

}  // namespace wayfern
