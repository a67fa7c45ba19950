#include "app/companion/panels/companion_presenter/companion_panel_framing.hpp"

#include <cmath>

namespace wayfern {

std::optional<GeometryRect> visiblePartOf(const CompanionDisplayViewport& viewport) {
  const auto visible = viewport.logicalFrame.intersection(viewport.displayFrame);
  if (!visible || visible->width <= 0 || visible->height <= 0) return std::nullopt;
  return visible;
}

bool isParked(const std::optional<CompanionDisplayViewport>& viewport) {
  return viewport.has_value() && !visiblePartOf(*viewport);
}

AppKitGlobalRect companionWindowFrameOf(const std::optional<CompanionDisplayViewport>& viewport,
                                        const AppKitGlobalRect& frame) {
  if (!viewport) return frame;
  if (const auto visible = visiblePartOf(*viewport)) return AppKitGlobalRect{*visible};
  return frame;
}

std::optional<GeometryRect> contentPlacementOf(const std::optional<CompanionDisplayViewport>& viewport) {
  if (!viewport) return std::nullopt;
  const auto visible = visiblePartOf(*viewport);
  if (!visible) return std::nullopt;
  const GeometryRect& logical = viewport->logicalFrame;
  return GeometryRect{logical.minX() - visible->minX(), logical.minY() - visible->minY(), logical.width, logical.height};
}

bool rectsMatchWithinOnePoint(const GeometryRect& a, const GeometryRect& b) {
  const auto near = [](double x, double y) { return std::abs(x - y) <= 1.0; };
  return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.width, b.width) && near(a.height, b.height);
}

CompanionPanelFrameChange companionPanelFrameChange(const GeometryRect& current, const GeometryRect& target) {
  const bool finite = std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.width) &&
                      std::isfinite(target.height);
  if (!finite || !(target.width > 0) || !(target.height > 0)) return CompanionPanelFrameChange::none;
  const bool sizeWithinAPoint =
      std::abs(current.width - target.width) <= 1.0 && std::abs(current.height - target.height) <= 1.0;
  if (!sizeWithinAPoint) return CompanionPanelFrameChange::frame;
  if (current.x == target.x && current.y == target.y) return CompanionPanelFrameChange::none;
  return CompanionPanelFrameChange::origin;
}

bool companionPanelNeedsLayout(bool isVisible, const GeometryRect& current, const GeometryRect& target,
                               const std::optional<CompanionDisplayViewport>& previous,
                               const std::optional<CompanionDisplayViewport>& next) {
  const bool sameSize = current.width == target.width && current.height == target.height;
  return !(isVisible && sameSize && contentPlacementOf(previous) == contentPlacementOf(next));
}

}  // namespace wayfern
