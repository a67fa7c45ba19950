#include "platform/desktop/gtk/work_area_placement.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace wayfern {

namespace {

// A CARDINAL list property of the root window; empty when absent.
std::vector<long> rootCardinals(Display* display, Window root, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, root, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && data) {
    const auto* items = reinterpret_cast<const long*>(data);  // 32-bit items arrive as longs
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

ScreenRectangle intersection(const ScreenRectangle& first, const ScreenRectangle& second) {
  const int left = std::max(first.x, second.x);
  const int top = std::max(first.y, second.y);
  const int right = std::min(first.x + first.width, second.x + second.width);
  const int bottom = std::min(first.y + first.height, second.y + second.height);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// The monitor under the pointer, in the display's pixels; none when no monitor holds it.
std::optional<ScreenRectangle> monitorUnderPointer(GdkDisplay* display, Display* xdisplay, Window root) {
  Window rootReturn = None;
  Window child = None;
  int x = 0, y = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(xdisplay, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &mask)) return std::nullopt;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint index = 0; index < g_list_model_get_n_items(monitors); ++index) {
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, index));
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    g_object_unref(monitor);
    const ScreenRectangle area{geometry.x * scale, geometry.y * scale, geometry.width * scale, geometry.height * scale};
    if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) return area;
  }
  return std::nullopt;
}

int displayScale(GdkDisplay* display) {
  GListModel* monitors = gdk_display_get_monitors(display);
  if (g_list_model_get_n_items(monitors) == 0) return 1;
  auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, 0));
  const int scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);
  g_object_unref(monitor);
  return scale;
}

struct PendingPlacement {
  int frameX;
  int frameY;
};

// Before the window is mapped: its position, and the hint that the program chose it, so that the window
// manager keeps it.
void placeRealizedWindow(GtkWidget* widget, gpointer data) {
  const auto* placement = static_cast<const PendingPlacement*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window window = gdk_x11_surface_get_xid(surface);
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  XGetWMNormalHints(xdisplay, window, hints, &supplied);
  hints->flags |= PPosition | PWinGravity;
  hints->x = placement->frameX;
  hints->y = placement->frameY;
  hints->win_gravity = NorthWestGravity;
  XSetWMNormalHints(xdisplay, window, hints);
  XFree(hints);
  XMoveWindow(xdisplay, window, placement->frameX, placement->frameY);
}

}  // namespace

WindowPlacement placeInsideWorkArea(const ScreenRectangle& workArea, int width, int height,
                                    const WindowFrameAllowance& frame) {
  const int roomWidth = workArea.width - frame.left - frame.right;
  const int roomHeight = workArea.height - frame.top - frame.bottom;
  WindowPlacement placement;
  placement.width = std::max(std::min(width, roomWidth), 1);
  placement.height = std::max(std::min(height, roomHeight), 1);
  const int frameWidth = placement.width + frame.left + frame.right;
  const int frameHeight = placement.height + frame.top + frame.bottom;
  placement.frameX = workArea.x + std::max((workArea.width - frameWidth) / 2, 0);
  placement.frameY = workArea.y + std::max((workArea.height - frameHeight) / 2, 0);
  return placement;
}

std::optional<ScreenRectangle> currentWorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const Window root = gdk_x11_display_get_xrootwindow(display);
  const std::vector<long> areas = rootCardinals(xdisplay, root, "_NET_WORKAREA");
  const std::vector<long> desktop = rootCardinals(xdisplay, root, "_NET_CURRENT_DESKTOP");
  std::size_t index = desktop.empty() ? 0 : static_cast<std::size_t>(std::max(desktop[0], 0L));
  if (areas.size() < 4) return std::nullopt;
  if (areas.size() < 4 * (index + 1)) index = 0;
  ScreenRectangle area{static_cast<int>(areas[4 * index]), static_cast<int>(areas[4 * index + 1]),
                       static_cast<int>(areas[4 * index + 2]), static_cast<int>(areas[4 * index + 3])};
  // One area spans every monitor: the window opens on the one under the pointer.
  if (const auto monitor = monitorUnderPointer(display, xdisplay, root)) {
    const ScreenRectangle onMonitor = intersection(area, *monitor);
    if (onMonitor.width > 0 && onMonitor.height > 0) area = onMonitor;
  }
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

void placeNewWindowInsideWorkArea(GtkWindow* window) {
  const auto workArea = currentWorkArea();
  if (!workArea) return;
  const int scale = displayScale(gdk_display_get_default());
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window, &width, &height);
  const WindowPlacement placement = placeInsideWorkArea(*workArea, width * scale, height * scale);
  gtk_window_set_default_size(window, placement.width / scale, placement.height / scale);
  g_signal_connect_data(window, "realize", G_CALLBACK(placeRealizedWindow),
                        new PendingPlacement{placement.frameX, placement.frameY},
                        [](gpointer data, GClosure*) { delete static_cast<PendingPlacement*>(data); },
                        GConnectFlags{});
}

}  // namespace wayfern
