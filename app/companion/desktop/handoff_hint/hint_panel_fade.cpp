#include "app/companion/desktop/handoff_hint/hint_panel_fade.hpp"

#include <algorithm>

namespace wayfern {

namespace {

// A cubic Bézier curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
double bezier(double a, double b, double t) {
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// y at x: x(t) grows with t on these curves, so bisection finds t.
double curveAt(double x1, double y1, double x2, double y2, double x) {
  double low = 0, high = 1;
  for (int step = 0; step < 40; ++step) {
    const double middle = (low + high) / 2;
    (bezier(x1, x2, middle) < x ? low : high) = middle;
  }
  return bezier(y1, y2, (low + high) / 2);
}

}  // namespace

double hintPanelFadeProgress(HintPanelTimingCurve curve, double elapsed) {
  const double x = std::clamp(elapsed, 0.0, 1.0);
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  return curve == HintPanelTimingCurve::easeOut ? curveAt(0, 0, 0.58, 1, x) : curveAt(0.42, 0, 1, 1, x);
}

}  // namespace wayfern
