#include "app/conversation/desktop_services/picker/x11_picker_window_order.hpp"

#include <gtk/gtk.h>

#include <cmath>

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

namespace wayfern {

namespace {

constexpr long kSourceIndicationPager = 2;  // a request on the user's behalf, not the application's

Display* displayOf(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

Window windowOf(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_X11_SURFACE(surface) ? gdk_x11_surface_get_xid(surface) : 0;
}

bool isOverrideRedirect(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect;
}

// The root's child holding `window`: the window manager's frame of a managed one.
Window topLevelOf(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  for (Window current = window;;) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, current, &rootReturn, &parent, &children, &count) == 0) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
}

void sendToWindowManager(Display* display, Window window, const char* message, const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  for (int index = 0; index < 5; ++index) event.xclient.data.l[index] = data[index];
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void restack(Display* display, Window window, Window sibling, int mode) {
  if (isOverrideRedirect(display, window)) {
    XWindowChanges changes{};
    changes.sibling = topLevelOf(display, sibling);
    changes.stack_mode = mode;
    if (changes.sibling != 0) XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
  } else {
    sendToWindowManager(display, window, "_NET_RESTACK_WINDOW", {kSourceIndicationPager, long(sibling), mode, 0, 0});
  }
}

}  // namespace

bool isNonActivatingPanel(GtkWindow* window) {
  Display* display = displayOf(window);
  const Window id = windowOf(window);
  return display != nullptr && id != 0 && isOverrideRedirect(display, id);
}

std::uint32_t x11WindowOf(GtkWindow* window) { return displayOf(window) != nullptr ? std::uint32_t(windowOf(window)) : 0; }

std::optional<GeometryPoint> outerFrameSize(GtkWindow* window) {
  Display* display = displayOf(window);
  const Window id = windowOf(window);
  if (display == nullptr || id == 0 || !gtk_widget_get_mapped(GTK_WIDGET(window))) return std::nullopt;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, topLevelOf(display, id), &attributes) == 0) return std::nullopt;
  return GeometryPoint{double(attributes.width), double(attributes.height)};
}

double rootHeight(GtkWindow* window) {
  Display* display = displayOf(window);
  return display != nullptr ? double(DisplayHeight(display, DefaultScreen(display))) : 0;
}

bool isFramed(GtkWindow* window) {
  Display* display = displayOf(window);
  const Window id = windowOf(window);
  return display != nullptr && id != 0 && gtk_widget_get_mapped(GTK_WIDGET(window)) && topLevelOf(display, id) != id;
}

void moveOuterFrame(GtkWindow* window, const GeometryRect& frame, double topLeftReferenceMaxY) {
  Display* display = displayOf(window);
  const Window id = windowOf(window);
  if (display == nullptr || id == 0) return;
  constexpr long kNorthWestGravity = 1;
  constexpr long kPositionGiven = (1 << 8) | (1 << 9);
  constexpr long kFromPager = long(kSourceIndicationPager) << 12;
  const long x = std::lround(frame.minX());
  const long y = std::lround(topLeftReferenceMaxY - frame.maxY());
  sendToWindowManager(display, id, "_NET_MOVERESIZE_WINDOW",
                      {kNorthWestGravity | kPositionGiven | kFromPager, x, y, 0, 0});
  XFlush(display);
}

void orderAroundTarget(GtkWindow* source, std::uint32_t targetWindowID, GtkWindow* panel) {
  Display* display = displayOf(source);
  if (display == nullptr) return;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint index = 0; index < g_list_model_get_n_items(toplevels); ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    const Window id = windowOf(window);
    // Our floating panels keep their level; only ordinary windows go below the target.
    if (window != source && window != panel && id != 0 && id != targetWindowID &&
        gtk_widget_get_mapped(GTK_WIDGET(window)) && !isOverrideRedirect(display, id)) {
      restack(display, id, targetWindowID, Below);
    }
    g_object_unref(window);
  }
  if (const Window sourceID = windowOf(source)) restack(display, sourceID, targetWindowID, Above);
  XFlush(display);
  gtk_window_present(panel);
}

void orderAboveTarget(GtkWindow* source, std::uint32_t targetWindowID) {
  Display* display = displayOf(source);
  const Window id = windowOf(source);
  if (display == nullptr || id == 0) return;
  restack(display, id, targetWindowID, Above);
  if (!isOverrideRedirect(display, id)) gtk_window_present(source);
  XFlush(display);
}

}  // namespace wayfern
