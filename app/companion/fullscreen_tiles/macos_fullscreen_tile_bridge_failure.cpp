#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(MacOSFullscreenTileBridgeFailure, MAC_OS_FULLSCREEN_TILE_BRIDGE_FAILURE_CASES);

}  // namespace wayfern
