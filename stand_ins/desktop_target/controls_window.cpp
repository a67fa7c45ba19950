#include "stand_ins/desktop_target/controls_window.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cmath>

namespace stand_in {
namespace {

constexpr const char* kControlsKey = "stand-in-controls";
constexpr int kControlsListRows = 150;

struct Controls {
  GtkWidget* entry = nullptr;
  GtkWidget* slider = nullptr;
  GtkWidget* list = nullptr;  // the scrolled window
};

Controls* controlsOf(GtkWindow* window) {
  return static_cast<Controls*>(g_object_get_data(G_OBJECT(window), kControlsKey));
}

}  // namespace

GtkWindow* openControlsWindow(const std::string& title, WindowMapped mapped) {
  auto* controls = new Controls;
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_start(box, 12);
  gtk_widget_set_margin_end(box, 12);
  gtk_widget_set_margin_top(box, 12);
  gtk_widget_set_margin_bottom(box, 12);

  controls->entry = gtk_entry_new();
  gtk_editable_set_text(GTK_EDITABLE(controls->entry), "alpha beta gamma");
  gtk_box_append(GTK_BOX(box), controls->entry);

  controls->slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
  gtk_scale_set_draw_value(GTK_SCALE(controls->slider), FALSE);
  gtk_box_append(GTK_BOX(box), controls->slider);

  GtkWidget* list = gtk_list_box_new();
  for (int row = 1; row <= kControlsListRows; ++row) {
    gtk_list_box_append(GTK_LIST_BOX(list), gtk_label_new(("Entry " + std::to_string(row)).c_str()));
  }
  controls->list = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(controls->list), list);
  gtk_widget_set_vexpand(controls->list, TRUE);
  gtk_box_append(GTK_BOX(box), controls->list);

  GtkWindow* window = openTargetWindowWithContent(title, box, 360, 420, std::move(mapped));
  g_object_set_data_full(G_OBJECT(window), kControlsKey, controls, [](gpointer data) { delete static_cast<Controls*>(data); });
  return window;
}

std::optional<std::string> controlBounds(GtkWindow* window, const std::string& control) {
  const auto* controls = controlsOf(window);
  if (controls == nullptr) return std::nullopt;
  GtkWidget* widget = control == "entry"    ? controls->entry
                      : control == "slider" ? controls->slider
                      : control == "list"   ? controls->list
                                            : nullptr;
  graphene_point_t origin;
  const graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0);
  if (widget == nullptr || !gtk_widget_compute_point(widget, GTK_WIDGET(window), &zero, &origin)) return std::nullopt;
  // The window widget sits inside its surface (client-side shadows); the X window is the surface.
  double offsetX = 0;
  double offsetY = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &offsetX, &offsetY);
  // The X window's own origin on the screen.
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  int screenX = 0;
  int screenY = 0;
  Window child = 0;
  XTranslateCoordinates(display, xidOfWindow(window), DefaultRootWindow(display), 0, 0, &screenX, &screenY, &child);
  offsetX += screenX;
  offsetY += screenY;
  const auto whole = [](double value) { return std::to_string(std::lround(value)); };
  return whole(origin.x + offsetX) + " " + whole(origin.y + offsetY) + " " + whole(gtk_widget_get_width(widget)) + " " +
         whole(gtk_widget_get_height(widget));
}

std::optional<std::string> controlsState(GtkWindow* window) {
  const auto* controls = controlsOf(window);
  if (controls == nullptr) return std::nullopt;
  int start = 0;
  int end = 0;
  std::string selection;
  if (gtk_editable_get_selection_bounds(GTK_EDITABLE(controls->entry), &start, &end)) {
    gchar* text = gtk_editable_get_chars(GTK_EDITABLE(controls->entry), start, end);
    selection = text;
    g_free(text);
  }
  const double slider = gtk_range_get_value(GTK_RANGE(controls->slider));
  const double scroll = gtk_adjustment_get_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(controls->list)));
  return "selection=" + selection + "|slider=" + std::to_string(std::lround(slider)) +
         "|scroll=" + std::to_string(std::lround(scroll));
}

}  // namespace stand_in
