#pragma once
// The blue upward guidance arrow of the permission guide and the full-screen hand-off hint, drawn in a
// 23 by 28 frame.
#include <array>

#include <gtk/gtk.h>

namespace wayfern {

struct ArrowPoint {
  double x = 0;
  double y = 0;
  bool operator==(const ArrowPoint&) const = default;
};

// The outline in a rectangle whose origin is its top left, y growing downward: the tip, then the right
// half of the head and shaft, then the left; the path closes back to the tip.
struct CorvaneTalvoGuidanceUpArrowShape {
  static constexpr double headHeightFraction = 0.42;
  static constexpr double shaftHalfWidthFraction = 0.2;

  static std::array<ArrowPoint, 7> points(double x, double y, double width, double height);
  static void appendPath(cairo_t* cairo, double x, double y, double width, double height);
};

struct CorvaneTalvoGuidanceUpArrow {
  static constexpr int frameWidth = 23;
  static constexpr int frameHeight = 28;

  // The filled arrow and its white outline in the rectangle; the shadow is the widget's.
  static void drawArrow(cairo_t* cairo, double width, double height);
  // A widget of the frame's size that draws the arrow over its shadow.
  static GtkWidget* newWidget();
};

}  // namespace wayfern
