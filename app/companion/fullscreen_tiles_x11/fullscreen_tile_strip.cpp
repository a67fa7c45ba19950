#include "app/companion/fullscreen_tiles_x11/fullscreen_tile_strip.hpp"

#include <algorithm>

namespace wayfern {

AppKitGlobalRect fullscreenTileStrip(const GeometryRect& monitorRoot, double width, const GeometryRect& panelRoot,
                                     const AppKitGlobalRect& panelGlobal) {
  const GeometryRect& global = panelGlobal.rawValue;
  // Global x is root x shifted; global maximum y is a constant less root y.
  const double shiftX = global.x - panelRoot.x;
  const double flipY = global.maxY() + panelRoot.y;
  const double stripWidth = std::min(width, monitorRoot.width);
  const double rootX = monitorRoot.maxX() - stripWidth;
  return AppKitGlobalRect{{rootX + shiftX, flipY - monitorRoot.y - monitorRoot.height, stripWidth, monitorRoot.height}};
}

}  // namespace wayfern
