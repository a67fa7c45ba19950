#include "app/computer_use/element_visibility/element_clipping.hpp"

namespace wayfern {

namespace {

// Along one axis: the element from `start` to `end`, the area from `areaStart` to `areaEnd`.
bool showsAlong(double start, double end, double areaStart, double areaEnd) {
  if (end - start <= areaEnd - areaStart) return start >= areaStart && end <= areaEnd;
  // Half open, as a pointer lands.
  const double centre = (start + end) / 2;
  return centre >= areaStart && centre < areaEnd;
}

}  // namespace

MacOSComputerElementClipping MacOSComputerElementClipping::of(const platform::DesktopRect& element,
                                                              const platform::DesktopRect& area) {
  MacOSComputerElementClipping clipping;
  clipping.scrollsHorizontally = !showsAlong(element.x, element.maxX(), area.x, area.maxX());
  clipping.scrollsVertically = !showsAlong(element.y, element.maxY(), area.y, area.maxY());
  const auto inside = element.intersection(area);
  if (inside.width > 0 && inside.height > 0) clipping.visiblePart = inside;
  return clipping;
}

}  // namespace wayfern
