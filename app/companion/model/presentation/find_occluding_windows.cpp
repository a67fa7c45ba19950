#include "app/companion/model/presentation/find_occluding_windows.hpp"

#include <cmath>

namespace wayfern {
namespace {

// A rectangle with an origin that is not a number or infinite is the null rectangle.
bool isNullRect(const GeometryRect& rect) { return !std::isfinite(rect.x) || !std::isfinite(rect.y); }

bool hasVisibleArea(const GeometryRect& rect) { return !isNullRect(rect) && rect.width > 0 && rect.height > 0; }

// Neither null nor empty: both rectangles share an area.
bool sharesArea(const GeometryRect& a, const GeometryRect& b) {
  return !isNullRect(a) && !isNullRect(b) && a.intersectionArea(b) > 0;
}

}  // namespace

std::vector<OnScreenWindowCandidate> findOccludingWindows(const OnScreenWindowCandidate& target,
                                                          const OnScreenWindowCandidate& panel,
                                                          std::span<const OnScreenWindowCandidate> windows) {
  std::vector<OnScreenWindowCandidate> covering;
  for (const OnScreenWindowCandidate& window : windows) {
    if (window.identity == target.identity || window.identity == panel.identity) continue;
    if (window.orderIndex >= target.orderIndex || window.layer != target.layer) continue;
    if (!window.isOnScreen || !(window.alpha > 0) || !hasVisibleArea(window.frame.rect)) continue;
    if (sharesArea(window.frame.rect, target.frame.rect) || sharesArea(window.frame.rect, panel.frame.rect)) {
      covering.push_back(window);
    }
  }
  return covering;
}

}  // namespace wayfern
