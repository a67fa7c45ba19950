#pragma once
// The bubble's outline: a rounded body (corner radius 18) under a 16 x 8 arrow whose tip sits `arrowX`
// from the left edge, in the view's own coordinates (origin top left, y down).
#include <vector>

#include "app/windows/observation_model/global_coordinates.hpp"

typedef struct _cairo cairo_t;

namespace wayfern {

struct MenuBarMascotHintPathElement {
  enum class Kind { move, line, quadCurve, close };
  Kind kind = Kind::move;
  GeometryPoint point;    // the end point; unused for close
  GeometryPoint control;  // quadCurve only
  friend bool operator==(const MenuBarMascotHintPathElement&, const MenuBarMascotHintPathElement&) = default;
};

struct MenuBarMascotHintShape {
  static constexpr double kCornerRadius = 18;
  static constexpr double kArrowHalfWidth = 8;
  static constexpr double kArrowHeight = 8;

  double arrowX = 0;

  std::vector<MenuBarMascotHintPathElement> path(const GeometryRect& rect) const;
  // The same outline as a cairo path (each quadratic curve as its exact cubic).
  void appendPath(cairo_t* cairo, const GeometryRect& rect) const;
};

}  // namespace wayfern
