#pragma once
// Whether the guide panel's frame is the one a directive asked for: each of x, y, width and height at
// most half a point off.
#include <cmath>

#include "app/windows/observation_model/global_coordinates.hpp"

namespace wayfern {

inline bool permissionGuideFramesMatch(const AppKitGlobalRect& expected, const AppKitGlobalRect& actual) {
  const GeometryRect& a = expected.rawValue;
  const GeometryRect& b = actual.rawValue;
  constexpr double kTolerance = 0.5;
  return std::abs(a.minX() - b.minX()) <= kTolerance && std::abs(a.minY() - b.minY()) <= kTolerance &&
         std::abs(a.standardizedWidth() - b.standardizedWidth()) <= kTolerance &&
         std::abs(a.standardizedHeight() - b.standardizedHeight()) <= kTolerance;
}

}  // namespace wayfern
