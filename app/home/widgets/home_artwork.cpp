#include "app/home/widgets/home_artwork.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "app/shared_ui/style/gtk_system_colors.hpp"
#include "app/shared_ui/style/wayfern_palette.hpp"

namespace wayfern {

namespace {

void homeRoundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void drawScreenCaptureIcon(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) {
  const double size = std::min(width, height);
  const auto geometry = HomeScreenCapturePermissionIconGeometry::forSize(size);
  const double originX = (width - size) / 2, originY = (height - size) / 2, centre = size / 2;
  homeRoundedRectangle(cr, originX, originY, size, size, geometry.cornerRadius);
  cairo_set_source_rgb(cr, 0.91, 0.25, 0.29);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Stroked inside its bounds: the path runs half a line inside the frame.
  cairo_set_line_width(cr, geometry.ringLineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10);
  cairo_arc(cr, originX + centre, originY + centre, (geometry.ringDiameter - geometry.ringLineWidth) / 2, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, originX + centre, originY + centre, geometry.dotDiameter / 2, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Drawn as a colour and a gradient node rather than cairo: a cairo drawing of the window's size kept an
// image of it, 3 MiB, for as long as the window was open.
struct HomeBackgroundWidget {
  GtkWidget parent_instance;
};

struct HomeBackgroundWidgetClass {
  GtkWidgetClass parent_class;
};

// GObject's type macros cast function pointers the C way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(HomeBackgroundWidget, home_background_widget, GTK_TYPE_WIDGET)
#pragma GCC diagnostic pop

GdkRGBA homeRgba(const SrgbColor& color, double alpha) {
  return {static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
          static_cast<float>(alpha)};
}

void homeBackgroundSnapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  const auto width = static_cast<float>(gtk_widget_get_width(widget));
  const auto height = static_cast<float>(gtk_widget_get_height(widget));
  const auto colorScheme = GtkSystemColors::currentColorScheme();
  const SrgbColor base = colorScheme == ColorScheme::light
                             ? SrgbColor::grey(1)
                             : GtkSystemColors::resolve(SystemColor{SystemColorName::underPageBackground});
  const GdkRGBA baseColor = homeRgba(base, 1);
  const graphene_rect_t whole = GRAPHENE_RECT_INIT(0, 0, width, height);
  gtk_snapshot_append_color(snapshot, &baseColor, &whole);

  // An ellipse at the middle of the top edge, 1.35 times as wide as it is high.
  constexpr float kGlowRadius = 430, kHorizontalStretch = 1.35f, kGlowHeight = 560;
  const double opacity = colorScheme == ColorScheme::dark ? 0.10 : 1.0;
  const GskColorStop stops[] = {{0, homeRgba(WayfernFixedColors::mint, opacity)},
                                {0.37f, homeRgba(WayfernFixedColors::sky, opacity)},
                                {0.68f, homeRgba(WayfernFixedColors::lavender, opacity)},
                                {1, homeRgba(WayfernFixedColors::lavender, 0)}};
  const graphene_rect_t glowArea = GRAPHENE_RECT_INIT(0, 0, width, std::min(height, kGlowHeight));
  const graphene_point_t centre = GRAPHENE_POINT_INIT(width / 2, 0);
  gtk_snapshot_append_radial_gradient(snapshot, &glowArea, &centre, kGlowRadius * kHorizontalStretch, kGlowRadius, 0, 1,
                                      stops, G_N_ELEMENTS(stops));
}

void home_background_widget_class_init(HomeBackgroundWidgetClass* widgetClass) {
  GTK_WIDGET_CLASS(widgetClass)->snapshot = homeBackgroundSnapshot;
}

void home_background_widget_init(HomeBackgroundWidget*) {}

}  // namespace

HomeScreenCapturePermissionIconGeometry HomeScreenCapturePermissionIconGeometry::forSize(double size) {
  return {0.22 * size, 0.72 * size, 0.045 * size, 0.34 * size};
}

GtkWidget* makeHomeScreenCapturePermissionIcon(int size) {
  GtkWidget* area = gtk_drawing_area_new();
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area), size);
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area), size);
  gtk_widget_set_halign(area, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(area, GTK_ALIGN_CENTER);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), &drawScreenCaptureIcon, nullptr, nullptr);
  gtk_accessible_update_state(GTK_ACCESSIBLE(area), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return area;
}

GtkWidget* makeHomeBackground() {
  GtkWidget* area = GTK_WIDGET(g_object_new(home_background_widget_get_type(), nullptr));
  gtk_widget_set_hexpand(area, TRUE);
  gtk_widget_set_vexpand(area, TRUE);
  // Drawn in the scheme on screen: a theme chosen after the window opened redraws it.
  GtkSettings* settings = gtk_settings_get_default();
  for (const char* signal : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
    g_signal_connect_object(settings, signal, G_CALLBACK(gtk_widget_queue_draw), area, G_CONNECT_SWAPPED);
  }
  gtk_accessible_update_state(GTK_ACCESSIBLE(area), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return area;
}

}  // namespace wayfern
