#include "app/conversation/update_buttons/wayfern_update_button_surface.hpp"

#include <gtk/gtk.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "app/shared_ui/style/theme_style_sheet.hpp"

namespace wayfern {
namespace {

// Seconds from the Unix epoch to the start of 2001, UTC.
constexpr double kReferenceDateOffset = 978307200;
constexpr long long kMinimumRedrawMicroseconds = 1'000'000 / 30;

bool animationsOff(GtkWidget* widget) {
  gboolean enabled = TRUE;
  g_object_get(gtk_widget_get_settings(widget), "gtk-enable-animations", &enabled, nullptr);
  return !enabled;
}

std::string updateButtonStyleSheet(ColorScheme scheme) {
  const bool dark = scheme == ColorScheme::dark;
  const char* foreground = dark ? "#A6B8FF" : "#4662F6";
  const int label = dark ? 255 : 0;  // the primary label colour under the shade
  const auto shade = [label](double opacity) { return fmt::format("rgba({0},{0},{0},{1})", label, opacity); };
  return fmt::format(
      "button.{0} {{ color: {1}; padding: 0 11px; min-height: 30px; min-width: 0; border-radius: 15px;"
      " border: none; box-shadow: none; outline: none; background: {2}; }}\n"
      "button.{0}.{3} {{ padding: 0 6px; min-height: 26px; border-radius: 8px; background: transparent; }}\n"
      "button.{0}.{4} {{ background: {5}; }}\n"
      "button.{0}:active:not(.{6}) {{ background: {7}; }}\n"
      "button.{0}:disabled {{ color: {1}; }}\n"
      "button.{0} label {{ font-size: 13px; font-weight: 600; }}\n",
      WayfernUpdateButtonSurface::kCssClass, foreground, shade(0.04), WayfernUpdateButtonSurface::kCompactCssClass,
      WayfernUpdateButtonSurface::kHighlightedCssClass, shade(0.07), WayfernUpdateButtonSurface::kLoadingCssClass,
      shade(0.12));
}

void drawSpinner(GtkDrawingArea* area, cairo_t* cairo, int width, int height, gpointer) {
  GtkWidget* widget = GTK_WIDGET(area);
  GdkRGBA color;
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), &color);
  const double seconds = static_cast<double>(g_get_real_time()) / 1e6 - kReferenceDateOffset;
  const double angle = WayfernUpdateButtonSurface::spinnerAngle(seconds, animationsOff(widget));
  const double radius = std::min(width, height) / 2.0 - 1.7 / 2;
  cairo_translate(cairo, width / 2.0, height / 2.0);
  cairo_rotate(cairo, angle * std::numbers::pi / 180);
  gdk_cairo_set_source_rgba(cairo, &color);
  cairo_set_line_width(cairo, 1.7);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cairo, 10);
  // The outline from 0.12 to 0.88 of the way round.
  cairo_arc(cairo, 0, 0, radius, 0.12 * 2 * std::numbers::pi, 0.88 * 2 * std::numbers::pi);
  cairo_stroke(cairo);
}

// A filled disc with `mark` cut out of it, as the design's ".circle.fill" symbols are.
void drawCutOutDisc(cairo_t* cairo, double size, const std::function<void()>& mark) {
  cairo_push_group(cairo);
  cairo_arc(cairo, size / 2, size / 2, size / 2, 0, 2 * std::numbers::pi);
  cairo_fill(cairo);
  cairo_set_operator(cairo, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cairo, size * 0.12);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
  mark();
  cairo_pop_group_to_source(cairo);
  cairo_paint(cairo);
}

void drawSymbol(GtkDrawingArea* area, cairo_t* cairo, int width, int height, gpointer data) {
  const auto& symbol = *static_cast<const std::string*>(data);
  GdkRGBA color;
  gtk_style_context_get_color(gtk_widget_get_style_context(GTK_WIDGET(area)), &color);
  gdk_cairo_set_source_rgba(cairo, &color);
  const double size = std::min(width, height);
  const double middle = size / 2;
  if (symbol == "folder") {
    // A folder outline: the tab on the leading half of the top edge.
    cairo_set_line_width(cairo, size * 0.1);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cairo, size * 0.08, size * 0.2);
    cairo_line_to(cairo, size * 0.4, size * 0.2);
    cairo_line_to(cairo, size * 0.5, size * 0.32);
    cairo_line_to(cairo, size * 0.92, size * 0.32);
    cairo_line_to(cairo, size * 0.92, size * 0.84);
    cairo_line_to(cairo, size * 0.08, size * 0.84);
    cairo_close_path(cairo);
    cairo_stroke(cairo);
  } else if (symbol == "arrow.clockwise.circle.fill") {
    drawCutOutDisc(cairo, size, [&] {
      const double radius = size * 0.24;
      cairo_arc(cairo, middle, middle, radius, -0.35 * std::numbers::pi, 1.35 * std::numbers::pi);
      cairo_stroke(cairo);
      // The arrowhead at the arc's open end, pointing clockwise.
      const double tipX = middle + radius * std::cos(-0.35 * std::numbers::pi);
      const double tipY = middle + radius * std::sin(-0.35 * std::numbers::pi);
      cairo_move_to(cairo, tipX - size * 0.16, tipY - size * 0.04);
      cairo_line_to(cairo, tipX, tipY);
      cairo_line_to(cairo, tipX - size * 0.02, tipY + size * 0.16);
      cairo_stroke(cairo);
    });
  } else {
    drawCutOutDisc(cairo, size, [&] {
      cairo_move_to(cairo, middle, size * 0.24);
      cairo_line_to(cairo, middle, size * 0.74);
      cairo_move_to(cairo, size * 0.3, size * 0.54);
      cairo_line_to(cairo, middle, size * 0.74);
      cairo_line_to(cairo, size * 0.7, size * 0.54);
      cairo_stroke(cairo);
    });
  }
}

}  // namespace

double WayfernUpdateButtonSurface::spinnerAngle(double secondsSinceReference, bool reduceMotion) {
  if (reduceMotion) return -90;
  return std::fmod(secondsSinceReference, 0.9) / 0.9 * 360;
}

WayfernUpdateButtonSurface::WayfernUpdateButtonSurface(GtkWidget* button, bool compact) : button_(button) {
  installThemeStyleSheet("wayfern-update-button-style", updateButtonStyleSheet);
  gtk_widget_add_css_class(button_, kCssClass);
  if (compact) gtk_widget_add_css_class(button_, kCompactCssClass);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 5);
  gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
  icon_ = gtk_drawing_area_new();
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(icon_), kIconSize);
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(icon_), kIconSize);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(icon_), drawSymbol, &symbol_, nullptr);
  spinner_ = gtk_drawing_area_new();
  gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(spinner_), kIconSize);
  gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(spinner_), kIconSize);
  gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(spinner_), drawSpinner, nullptr, nullptr);
  gtk_widget_set_visible(spinner_, FALSE);
  for (GtkWidget* decoration : {icon_, spinner_}) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(decoration), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    gtk_box_append(GTK_BOX(row), decoration);
  }
  if (!compact) {
    title_ = gtk_label_new(nullptr);
    gtk_box_append(GTK_BOX(row), title_);
  }
  gtk_button_set_child(GTK_BUTTON(button_), row);
}

// The spinner's tick goes with the spinner, which the button has destroyed by the time its view goes.
WayfernUpdateButtonSurface::~WayfernUpdateButtonSurface() = default;

void WayfernUpdateButtonSurface::show(const std::string& symbol, const std::string& title, bool loading,
                                      bool highlighted) {
  if (symbol != symbol_) {
    symbol_ = symbol;
    gtk_widget_queue_draw(icon_);
  }
  gtk_widget_set_visible(icon_, !loading);
  gtk_widget_set_visible(spinner_, loading);
  if (title_) gtk_label_set_text(GTK_LABEL(title_), title.c_str());
  (loading ? gtk_widget_add_css_class : gtk_widget_remove_css_class)(button_, kLoadingCssClass);
  (highlighted ? gtk_widget_add_css_class : gtk_widget_remove_css_class)(button_, kHighlightedCssClass);
  if (loading && !tick_) {
    tick_ = gtk_widget_add_tick_callback(
        spinner_,
        +[](GtkWidget* spinner, GdkFrameClock* clock, gpointer data) -> gboolean {
          auto* self = static_cast<WayfernUpdateButtonSurface*>(data);
          const long long now = gdk_frame_clock_get_frame_time(clock);
          if (!animationsOff(spinner) && now - self->lastDraw_ >= kMinimumRedrawMicroseconds) {
            self->lastDraw_ = now;
            gtk_widget_queue_draw(spinner);
          }
          return G_SOURCE_CONTINUE;
        },
        this, nullptr);
  } else if (!loading && tick_) {
    gtk_widget_remove_tick_callback(spinner_, tick_);
    tick_ = 0;
  }
}

}  // namespace wayfern
