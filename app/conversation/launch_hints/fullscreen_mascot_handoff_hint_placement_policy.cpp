#include "app/conversation/launch_hints/fullscreen_mascot_handoff_hint_placement_policy.hpp"

#include <cmath>

namespace wayfern {

std::expected<AppKitGlobalRect, FullscreenMascotHandoffHintPlacementFailure>
FullscreenMascotHandoffHintPlacementPolicy::frame(const AppKitGlobalRect& visibleScreenFrame) const {
  using Failure = FullscreenMascotHandoffHintPlacementFailure;
  const GeometryRect& area = visibleScreenFrame.rawValue;
  const bool finite =
      std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) && std::isfinite(area.height);
  if (!finite || area.width <= 0 || area.height <= 0) {
    return std::unexpected(Failure{Failure::invalidVisibleScreenFrame{visibleScreenFrame}});
  }
  if (area.width < kWidth + 2 * kEdgeInset || area.height < kHeight + 2 * kEdgeInset) {
    return std::unexpected(
        Failure{Failure::insufficientVisibleScreenSpace{visibleScreenFrame, {kWidth, kHeight}, kEdgeInset}});
  }
  const GeometryRect card{area.maxX() - kEdgeInset - kWidth, area.maxY() - kEdgeInset - kHeight, kWidth, kHeight};
  return AppKitGlobalRect{card.integral()};
}

}  // namespace wayfern
