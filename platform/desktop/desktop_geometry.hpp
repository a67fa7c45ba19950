#pragma once
// Points and rectangles of the desktop. Which way y grows is the caller's to say: screens, the pointer
// and frames handed to the application are bottom-left (origin at the bottom left of the primary
// display); window-server bounds are top-left (origin at the top left of the primary display).
#include <algorithm>

namespace platform {

struct DesktopPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const DesktopPoint&, const DesktopPoint&) = default;
};

struct DesktopRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  // True when `inner` lies wholly inside (edges may touch).
  bool contains(const DesktopRect& inner) const {
    return inner.x >= x && inner.y >= y && inner.maxX() <= maxX() && inner.maxY() <= maxY();
  }
  // The overlap, empty (zero size) when there is none.
  DesktopRect intersection(const DesktopRect& other) const {
    const double left = std::max(x, other.x);
    const double bottom = std::max(y, other.y);
    const double right = std::min(maxX(), other.maxX());
    const double top = std::min(maxY(), other.maxY());
    if (right <= left || top <= bottom) return DesktopRect{left, bottom, 0, 0};
    return DesktopRect{left, bottom, right - left, top - bottom};
  }
  friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

}  // namespace platform
