#include "app/shared_ui/style/corvane_talvo_guidance_up_arrow.hpp"

namespace wayfern {
namespace {

constexpr double guidanceArrowStrokeWidth = 2.5;
constexpr double guidanceArrowStrokeOpacity = 0.92;
constexpr double guidanceArrowShadowOpacity = 0.16;
constexpr double guidanceArrowShadowRadius = 2.5;
constexpr double guidanceArrowShadowOffsetY = 1.5;
// Room around the frame for the outline and the shadow, which reach past the shape.
constexpr double guidanceArrowOverhang = 6;

struct GuidanceArrowWidget {
  GtkWidget parent_instance;
};

struct GuidanceArrowWidgetClass {
  GtkWidgetClass parent_class;
};

// GObject's type macros cast function pointers the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(GuidanceArrowWidget, guidance_arrow_widget, GTK_TYPE_WIDGET)
#pragma GCC diagnostic pop

void guidanceArrowSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  double width = gtk_widget_get_width(widget), height = gtk_widget_get_height(widget);
  GskShadow shadow{{0, 0, 0, static_cast<float>(guidanceArrowShadowOpacity)},
                   0,
                   static_cast<float>(guidanceArrowShadowOffsetY),
                   static_cast<float>(guidanceArrowShadowRadius)};
  gtk_snapshot_push_shadow(snapshot, &shadow, 1);
  graphene_rect_t bounds = GRAPHENE_RECT_INIT(
      static_cast<float>(-guidanceArrowOverhang), static_cast<float>(-guidanceArrowOverhang),
      static_cast<float>(width + 2 * guidanceArrowOverhang), static_cast<float>(height + 2 * guidanceArrowOverhang));
  cairo_t* cairo = gtk_snapshot_append_cairo(snapshot, &bounds);
  CorvaneTalvoGuidanceUpArrow::drawArrow(cairo, width, height);
  cairo_destroy(cairo);
  gtk_snapshot_pop(snapshot);
}

void guidance_arrow_widget_class_init(GuidanceArrowWidgetClass* widgetClass) {
  GTK_WIDGET_CLASS(widgetClass)->snapshot = guidanceArrowSnapshot;
}

void guidance_arrow_widget_init(GuidanceArrowWidget*) {}

}  // namespace

std::array<ArrowPoint, 7> CorvaneTalvoGuidanceUpArrowShape::points(double x, double y, double width, double height) {
  const double midX = x + width / 2, maxX = x + width, maxY = y + height;
  const double shoulderY = y + headHeightFraction * height;
  const double shaftHalf = shaftHalfWidthFraction * width;
  return {{{midX, y},
           {maxX, shoulderY},
           {midX + shaftHalf, shoulderY},
           {midX + shaftHalf, maxY},
           {midX - shaftHalf, maxY},
           {midX - shaftHalf, shoulderY},
           {x, shoulderY}}};
}

void CorvaneTalvoGuidanceUpArrowShape::appendPath(cairo_t* cairo, double x, double y, double width, double height) {
  auto outline = points(x, y, width, height);
  cairo_move_to(cairo, outline[0].x, outline[0].y);
  for (std::size_t i = 1; i < outline.size(); ++i) cairo_line_to(cairo, outline[i].x, outline[i].y);
  cairo_close_path(cairo);
}

void CorvaneTalvoGuidanceUpArrow::drawArrow(cairo_t* cairo, double width, double height) {
  cairo_save(cairo);
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_DEFAULT);
  CorvaneTalvoGuidanceUpArrowShape::appendPath(cairo, 0, 0, width, height);
  cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgb(cairo, 0.06, 0.48, 0.98);
  cairo_fill_preserve(cairo);
  cairo_set_source_rgba(cairo, 1, 1, 1, guidanceArrowStrokeOpacity);
  cairo_set_line_width(cairo, guidanceArrowStrokeWidth);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cairo, 10);
  cairo_stroke(cairo);
  cairo_restore(cairo);
}

GtkWidget* CorvaneTalvoGuidanceUpArrow::newWidget() {
  GtkWidget* widget = GTK_WIDGET(g_object_new(guidance_arrow_widget_get_type(), nullptr));
  gtk_widget_set_size_request(widget, frameWidth, frameHeight);
  gtk_widget_set_can_target(widget, false);
  return widget;
}

}  // namespace wayfern
