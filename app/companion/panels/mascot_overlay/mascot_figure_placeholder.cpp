#include "app/companion/panels/mascot_overlay/mascot_figure_placeholder.hpp"

#include <algorithm>
#include <numbers>

namespace wayfern {
namespace {

struct FigureDrawing {
  double shadowPadding = 6;
  bool reclining = false;
};

void drawFigure(GtkDrawingArea*, cairo_t* context, int width, int height, gpointer data) {
  const auto& figure = *static_cast<const FigureDrawing*>(data);
  const double inset = figure.shadowPadding;
  const double radius = std::max(1.0, std::min(width, height) / 2.0 - inset);
  const double centreX = width / 2.0;
  const double centreY = figure.reclining ? height - inset - radius * 0.8 : height / 2.0;
  cairo_save(context);
  cairo_translate(context, centreX, centreY);
  if (figure.reclining) cairo_scale(context, 1.0, 0.8);
  cairo_arc(context, 0, 0, radius, 0, 2 * std::numbers::pi);
  cairo_set_source_rgb(context, 0.95, 0.55, 0.2);
  cairo_fill_preserve(context);
  cairo_set_source_rgb(context, 0.35, 0.18, 0.05);
  cairo_set_line_width(context, std::max(1.0, radius / 12));
  cairo_stroke(context);
  for (const double side : {-1.0, 1.0}) {
    cairo_arc(context, side * radius * 0.35, -radius * 0.15, radius * 0.12, 0, 2 * std::numbers::pi);
    cairo_fill(context);
  }
  cairo_restore(context);
}

}  // namespace

GtkWidget* makeMascotFigurePlaceholder(const MascotOverlayRootViewRequest& request) {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), drawFigure,
                                 new FigureDrawing{request.shadowPadding, request.usesTopEdgePose},
                                 [](gpointer data) { delete static_cast<FigureDrawing*>(data); });
  return area;
}

}  // namespace wayfern
