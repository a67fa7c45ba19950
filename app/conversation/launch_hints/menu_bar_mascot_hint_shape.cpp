#include "app/conversation/launch_hints/menu_bar_mascot_hint_shape.hpp"

#include <cairo.h>

namespace wayfern {

std::vector<MenuBarMascotHintPathElement> MenuBarMascotHintShape::path(const GeometryRect& rect) const {
  using Kind = MenuBarMascotHintPathElement::Kind;
  const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
  const double top = minY + kArrowHeight;
  const double r = kCornerRadius;
  const auto line = [](double x, double y) { return MenuBarMascotHintPathElement{Kind::line, {x, y}, {}}; };
  const auto curve = [](double x, double y, double cx, double cy) {
    return MenuBarMascotHintPathElement{Kind::quadCurve, {x, y}, {cx, cy}};
  };
  return {
      {Kind::move, {minX + r, top}, {}},
      line(minX + arrowX - kArrowHalfWidth, top),
      line(minX + arrowX, minY),
      line(minX + arrowX + kArrowHalfWidth, top),
      line(maxX - r, top),
      curve(maxX, top + r, maxX, top),
      line(maxX, maxY - r),
      curve(maxX - r, maxY, maxX, maxY),
      line(minX + r, maxY),
      curve(minX, maxY - r, minX, maxY),
      line(minX, top + r),
      curve(minX + r, top, minX, top),
      {Kind::close, {}, {}},
  };
}

void MenuBarMascotHintShape::appendPath(cairo_t* cairo, const GeometryRect& rect) const {
  using Kind = MenuBarMascotHintPathElement::Kind;
  GeometryPoint current;
  for (const auto& element : path(rect)) {
    switch (element.kind) {
      case Kind::move:
        cairo_move_to(cairo, element.point.x, element.point.y);
        break;
      case Kind::line:
        cairo_line_to(cairo, element.point.x, element.point.y);
        break;
      case Kind::quadCurve: {
        const auto& [cx, cy] = element.control;
        cairo_curve_to(cairo, current.x + 2.0 / 3 * (cx - current.x), current.y + 2.0 / 3 * (cy - current.y),
                       element.point.x + 2.0 / 3 * (cx - element.point.x),
                       element.point.y + 2.0 / 3 * (cy - element.point.y), element.point.x, element.point.y);
        break;
      }
      case Kind::close:
        cairo_close_path(cairo);
        break;
    }
    if (element.kind != Kind::close) current = element.point;
  }
}

}  // namespace wayfern
