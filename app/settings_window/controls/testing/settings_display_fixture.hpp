#pragma once
// For the settings window's display tests: a shown window, clicks by X input at a widget's centre,
// the pixels a widget draws, and the labels of a tree.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/gtk/testing/widget_picture.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

// From GDK's X11 backend, declared here so that Xlib's macros stay out of the tests that include this.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace wayfern::testing {

inline bool settingsRunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return platform::testing::runMainLoopUntil(done, limit);
}

inline void settingsRunFor(std::chrono::milliseconds duration) {
  bool passed = false;
  g_timeout_add(static_cast<guint>(duration.count()), [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &passed);
  while (!passed) g_main_context_iteration(nullptr, TRUE);
}

// Presents the window and waits until it is mapped and laid out.
inline void settingsShow(GtkWindow* window) {
  gtk_window_present(window);
  ASSERT_TRUE(settingsRunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_widget_get_width(GTK_WIDGET(window)) > 0; }));
  settingsRunFor(std::chrono::milliseconds(150));
}

// Runs the main loop until `widget`'s window has laid out and painted a frame begun after this call and the
// widget is on screen with a size. A widget just built or moved by a change has no allocation or its old
// one until then, and a loaded machine may not have drawn that frame yet.
inline bool settingsRunUntilLaidOut(GtkWidget* widget) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
  if (clock == nullptr) return false;
  int painted = 0;
  const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer count) {
    ++*static_cast<int*>(count);
  }), &painted);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
  const bool laidOut = settingsRunUntil([&] {
    if (painted == 0) return false;
    if (gtk_widget_get_mapped(widget) && gtk_widget_get_width(widget) > 0 && gtk_widget_get_height(widget) > 0) return true;
    // Mapped in a later frame, as a child shown by an idle update.
    painted = 0;
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
    return false;
  });
  g_signal_handler_disconnect(clock, handler);
  return laidOut;
}

// A click (the left button unless told) by X input at the centre of `widget` as it is on screen, as a
// person makes it.
inline void settingsClick(GtkWidget* widget, int button = 1) {
  ASSERT_TRUE(settingsRunUntilLaidOut(widget)) << "the widget to click was never laid out on screen";
  GtkNative* native = gtk_widget_get_native(widget);
  ASSERT_NE(native, nullptr);
  const graphene_point_t centre{static_cast<float>(gtk_widget_get_width(widget)) / 2,
                                static_cast<float>(gtk_widget_get_height(widget)) / 2};
  graphene_point_t point{};
  ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &centre, &point));
  double dx = 0, dy = 0;
  gtk_native_get_surface_transform(native, &dx, &dy);
  const auto window = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(native)));
  const std::string move = "/usr/bin/xdotool mousemove --window " + window + " " +
                           std::to_string(static_cast<int>(point.x + dx)) + " " + std::to_string(static_cast<int>(point.y + dy));
  ASSERT_EQ(std::system(move.c_str()), 0) << move;
  settingsRunFor(std::chrono::milliseconds(60));
  ASSERT_EQ(std::system(("/usr/bin/xdotool click " + std::to_string(button)).c_str()), 0);
  settingsRunFor(std::chrono::milliseconds(120));
}

// The RGBA bytes `widget` draws at (x, y) of its own area.
inline std::array<int, 4> settingsPixel(GtkWidget* widget, int x, int y) {
  GdkTexture* texture = platform::testing::renderedWidgetTexture(widget);
  const int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
  std::vector<guchar> bytes(static_cast<std::size_t>(width) * height * 4);
  gdk_texture_download(texture, bytes.data(), static_cast<gsize>(width) * 4);
  g_object_unref(texture);
  // Cairo's ARGB32 in memory order on little-endian machines: B, G, R, A.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return {bytes[at + 2], bytes[at + 1], bytes[at], bytes[at + 3]};
}

inline GtkWidget* settingsFindLabel(GtkWidget* widget, const std::string& text) {
  if (GTK_IS_LABEL(widget) && text == gtk_label_get_text(GTK_LABEL(widget))) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = settingsFindLabel(child, text)) return found;
  }
  return nullptr;
}

// The first widget named `name` in the tree under `widget` (itself included), or null.
inline GtkWidget* settingsFindNamed(GtkWidget* widget, std::string_view name) {
  if (widget == nullptr) return nullptr;
  if (name == gtk_widget_get_name(widget)) return widget;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (GtkWidget* found = settingsFindNamed(child, name)) return found;
  }
  return nullptr;
}

// Where `widget`'s content origin lies in `ancestor`.
inline graphene_point_t settingsOrigin(GtkWidget* widget, GtkWidget* ancestor) {
  const graphene_point_t origin{0, 0};
  graphene_point_t point{};
  EXPECT_TRUE(gtk_widget_compute_point(widget, ancestor, &origin, &point));
  return point;
}

// The widget's outer box (its border box: padding and border included) in `ancestor`'s coordinates.
inline graphene_rect_t settingsBounds(GtkWidget* widget, GtkWidget* ancestor) {
  graphene_rect_t bounds{};
  EXPECT_TRUE(gtk_widget_compute_bounds(widget, ancestor, &bounds));
  return bounds;
}

}  // namespace wayfern::testing
