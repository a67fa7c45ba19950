#include "app/companion/panels/companion_panel/companion_display_viewport.hpp"

namespace wayfern {

GeometryRect hostedContentFrameOf(const CompanionDisplayViewport& viewport) {
  const GeometryRect& logical = viewport.logicalFrame;
  const GeometryRect size{0, 0, logical.standardizedWidth(), logical.standardizedHeight()};
  const auto visible = logical.intersection(viewport.displayFrame);
  if (!visible || visible->width <= 0 || visible->height <= 0) return size;
  return {logical.minX() - visible->minX(), logical.minY() - visible->minY(), size.width, size.height};
}

}  // namespace wayfern
