#include "app/home/widgets/home_artwork.hpp"

#include <gtk/gtk.h>

#include <cmath>

#include "app/conversation/shared_styles/gtk_system_colors.hpp"
#include "app/conversation/shared_styles/wayfern_palette.hpp"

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

void drawHomeBackground(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer) {
  const auto colorScheme = GtkSystemColors::currentColorScheme();
  const SrgbColor base = colorScheme == ColorScheme::light
                             ? SrgbColor::grey(1)
                             : GtkSystemColors::resolve(SystemColor{SystemColorName::underPageBackground});
  cairo_set_source_rgba(cr, base.red, base.green, base.blue, 1);
  cairo_paint(cr);

  constexpr double kGlowRadius = 430, kHorizontalStretch = 1.35, kGlowHeight = 560;
  const double opacity = colorScheme == ColorScheme::dark ? 0.10 : 1.0;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, width, std::min<double>(height, kGlowHeight));
  cairo_clip(cr);
  cairo_translate(cr, width / 2.0, 0);
  cairo_scale(cr, kHorizontalStretch, 1);
  cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, kGlowRadius);
  const SrgbColor stops[] = {WayfernFixedColors::mint, WayfernFixedColors::sky, WayfernFixedColors::lavender};
  const double locations[] = {0, 0.37, 0.68};
  for (int i = 0; i < 3; ++i) {
    cairo_pattern_add_color_stop_rgba(glow, locations[i], stops[i].red, stops[i].green, stops[i].blue, opacity);
  }
  cairo_pattern_add_color_stop_rgba(glow, 1, stops[2].red, stops[2].green, stops[2].blue, 0);
  cairo_set_source(cr, glow);
  cairo_paint(cr);
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
}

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
  GtkWidget* area = gtk_drawing_area_new();
  gtk_widget_set_hexpand(area, TRUE);
  gtk_widget_set_vexpand(area, TRUE);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), &drawHomeBackground, nullptr, nullptr);
  // Drawn in the scheme on screen: a theme chosen after the window opened redraws it.
  GtkSettings* settings = gtk_settings_get_default();
  for (const char* signal : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"}) {
    g_signal_connect_object(settings, signal, G_CALLBACK(gtk_widget_queue_draw), area, G_CONNECT_SWAPPED);
  }
  gtk_accessible_update_state(GTK_ACCESSIBLE(area), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  return area;
}

}  // namespace wayfern
