#include "app/settings_window/plugins/view/settings_culled_rows_box.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <optional>

namespace wayfern {

struct CtCulledRowsBox {
  GtkBox parent;
  GdkFrameClock* frameClock;
  gulong layoutHandler;
  // The span of the box drawn last, in its own coordinates; empty before the first drawing.
  double drawnTop;
  double drawnBottom;
};

struct CtCulledRowsBoxClass {
  GtkBoxClass parent;
};

// GLib's type macro casts in C's way.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
G_DEFINE_TYPE(CtCulledRowsBox, ct_culled_rows_box, GTK_TYPE_BOX)
#pragma GCC diagnostic pop

namespace {

CtCulledRowsBox* culledBox(GtkWidget* widget) { return reinterpret_cast<CtCulledRowsBox*>(widget); }

struct Span {
  double top = 0;
  double bottom = 0;
};

// The visible part of the nearest scrolled window, in the box's coordinates and within its height.
std::optional<Span> visibleSpan(GtkWidget* widget) {
  GtkWidget* scrolled = gtk_widget_get_ancestor(widget, GTK_TYPE_SCROLLED_WINDOW);
  graphene_rect_t bounds;
  if (!scrolled || !gtk_widget_compute_bounds(scrolled, widget, &bounds)) return std::nullopt;
  const double height = gtk_widget_get_height(widget);
  return Span{std::clamp<double>(bounds.origin.y, 0, height),
              std::clamp<double>(bounds.origin.y + bounds.size.height, 0, height)};
}

// After each frame's layout: the box draws again once the visible part leaves the span it drew.
void checkDrawnSpan(GdkFrameClock*, gpointer data) {
  auto* widget = static_cast<GtkWidget*>(data);
  const auto* box = culledBox(widget);
  const auto visible = visibleSpan(widget);
  if (!visible || visible->top >= visible->bottom) return;
  if (visible->top < box->drawnTop || visible->bottom > box->drawnBottom) gtk_widget_queue_draw(widget);
}

}  // namespace

static void ct_culled_rows_box_map(GtkWidget* widget) {
  GTK_WIDGET_CLASS(ct_culled_rows_box_parent_class)->map(widget);
  auto* box = culledBox(widget);
  box->frameClock = GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(widget)));
  box->layoutHandler = g_signal_connect(box->frameClock, "layout", G_CALLBACK(checkDrawnSpan), widget);
}

static void ct_culled_rows_box_unmap(GtkWidget* widget) {
  auto* box = culledBox(widget);
  if (box->frameClock) {
    g_signal_handler_disconnect(box->frameClock, box->layoutHandler);
    g_clear_object(&box->frameClock);
  }
  box->drawnTop = box->drawnBottom = 0;
  GTK_WIDGET_CLASS(ct_culled_rows_box_parent_class)->unmap(widget);
}

static void ct_culled_rows_box_snapshot(GtkWidget* widget, GtkSnapshot* snapshot) {
  auto* box = culledBox(widget);
  const auto visible = visibleSpan(widget);
  if (!visible) {
    box->drawnTop = 0;
    box->drawnBottom = gtk_widget_get_height(widget);
    GTK_WIDGET_CLASS(ct_culled_rows_box_parent_class)->snapshot(widget, snapshot);
    return;
  }
  // One visible height of rows above and below, so scrolling draws again only now and then.
  const double reach = visible->bottom - visible->top;
  const double height = gtk_widget_get_height(widget);
  box->drawnTop = std::max(0.0, visible->top - reach);
  box->drawnBottom = std::min(height, visible->bottom + reach);
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    graphene_rect_t bounds;
    if (!gtk_widget_get_visible(child) || !gtk_widget_compute_bounds(child, widget, &bounds)) continue;
    if (bounds.origin.y > box->drawnBottom) break;  // the rows below are lower still
    if (bounds.origin.y + bounds.size.height >= box->drawnTop) gtk_widget_snapshot_child(widget, child, snapshot);
  }
}

static void ct_culled_rows_box_class_init(CtCulledRowsBoxClass* boxClass) {
  GtkWidgetClass* widgetClass = GTK_WIDGET_CLASS(boxClass);
  widgetClass->map = ct_culled_rows_box_map;
  widgetClass->unmap = ct_culled_rows_box_unmap;
  widgetClass->snapshot = ct_culled_rows_box_snapshot;
}

static void ct_culled_rows_box_init(CtCulledRowsBox*) {}

GtkWidget* settingsCulledRowsBox(int spacing) {
  auto* widget = GTK_WIDGET(g_object_new(ct_culled_rows_box_get_type(), "orientation", GTK_ORIENTATION_VERTICAL,
                                         "spacing", spacing, nullptr));
  gtk_widget_set_hexpand(widget, TRUE);
  return widget;
}

}  // namespace wayfern
