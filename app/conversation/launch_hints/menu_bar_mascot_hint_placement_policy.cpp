#include "app/conversation/launch_hints/menu_bar_mascot_hint_placement_policy.hpp"

#include <algorithm>
#include <cmath>

namespace wayfern {

namespace {

bool isFinite(const GeometryRect& rect) {
  return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

}  // namespace

std::optional<MenuBarMascotHintPlacement> MenuBarMascotHintPlacementPolicy::placement(
    const MenuBarMascotHintAnchor& anchor) const {
  const GeometryRect& button = anchor.buttonFrame.rawValue;
  const GeometryRect& screen = anchor.screenFrame.rawValue;
  if (!isFinite(button) || !isFinite(screen)) return std::nullopt;
  if (button.width <= 0 || button.height <= 0 || !screen.containsRect(button)) return std::nullopt;
  if (screen.standardizedWidth() < kWidth + 2 * kScreenMargin) return std::nullopt;

  const double buttonMidX = button.minX() + button.standardizedWidth() / 2;
  double x = buttonMidX - kWidth / 2;
  x = std::max(x, screen.minX() + kScreenMargin);
  x = std::min(x, screen.maxX() - kScreenMargin - kWidth);
  const double y = button.minY() - kGapBelowButton - kHeight;
  const double arrowX = buttonMidX - x;
  if (y < screen.minY() + kScreenMargin || arrowX < kMinimumArrowX || arrowX > kMaximumArrowX) return std::nullopt;
  return MenuBarMascotHintPlacement{AppKitGlobalRect{{x, y, kWidth, kHeight}}, arrowX};
}

}  // namespace wayfern
