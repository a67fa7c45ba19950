#include "app/companion/panels/companion_panel/companion_panel_pointer_passthrough.hpp"

#include <algorithm>

namespace wayfern {

GeometryRect companionPanelBodyOf(double width, double height, const CompanionPanelShadowInsets& insets) {
  return {insets.left, insets.bottom, std::max(0.0, width - insets.left - insets.right),
          std::max(0.0, height - insets.top - insets.bottom)};
}

bool companionHostingViewHits(const GeometryRect& bounds, bool flipped, GeometryPoint point,
                              const CompanionPanelShadowInsets& insets, CompanionPresentationMode mode) {
  if (mode == CompanionPresentationMode::fullscreenTile) return true;
  if (flipped) point.y = bounds.minY() + bounds.maxY() - point.y;
  GeometryRect content = companionPanelBodyOf(bounds.standardizedWidth(), bounds.standardizedHeight(), insets);
  content.x += bounds.minX();
  content.y += bounds.minY();
  return content.containsPoint(point);
}

std::optional<GeometryRect> companionPanelInputRegionOf(const AppKitGlobalRect& window, const AppKitGlobalRect& reference,
                                                        const CompanionPanelShadowInsets& insets, CompanionPresentationMode mode) {
  const GeometryRect& shown = window.rawValue;
  if (mode == CompanionPresentationMode::fullscreenTile) return GeometryRect{0, 0, shown.standardizedWidth(), shown.standardizedHeight()};
  const GeometryRect& logical = reference.rawValue;
  const GeometryRect body = companionPanelBodyOf(logical.standardizedWidth(), logical.standardizedHeight(), insets);
  // The body in global coordinates, cut to the window, then flipped into the window's top-left space.
  const GeometryRect globalBody{logical.minX() + body.x, logical.minY() + body.y, body.width, body.height};
  const auto visible = globalBody.intersection(shown);
  if (!visible || visible->width <= 0 || visible->height <= 0) return std::nullopt;
  return GeometryRect{visible->minX() - shown.minX(), shown.maxY() - visible->maxY(), visible->width, visible->height};
}

}  // namespace wayfern
