#pragma once
// Where a panel entering an emulated tile goes: the right strip of the full-screen window's monitor,
// as wide as asked (at most the monitor), its full height. The monitor is in the X server's root
// coordinates (top-left); the strip is given in the bottom-left global points the panel itself is placed
// in, found from where the panel is now in both, so that it lands on that monitor whatever the global
// space's origin is.
#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

AppKitGlobalRect fullscreenTileStrip(const GeometryRect& monitorRoot, double width, const GeometryRect& panelRoot,
                                     const AppKitGlobalRect& panelGlobal);

}  // namespace wayfern
