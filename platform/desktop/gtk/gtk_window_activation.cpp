#include "platform/desktop/gtk/gtk_window_activation.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

namespace platform {
namespace {

struct X11Window {
  Display* display = nullptr;
  Window window = 0;
  GdkSurface* surface = nullptr;
};

bool x11WindowOf(GtkWindow* window, X11Window& out) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return false;
  out = {gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface), surface};
  return out.window != 0;
}

// Source indication of a pager: the request of a program acting for the person.
constexpr long kPagerSource = 2;

}  // namespace

bool requestWindowActivation(GtkWindow* window) {
  X11Window target;
  if (!x11WindowOf(window, target)) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target.window;
  event.xclient.message_type = XInternAtom(target.display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = kPagerSource;
  event.xclient.data.l[1] = long(gdk_x11_get_server_time(target.surface));
  event.xclient.data.l[2] = 0;
  XSendEvent(target.display, DefaultRootWindow(target.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(target.display);
  return true;
}

bool isActiveDesktopWindow(GtkWindow* window) {
  X11Window target;
  if (!x11WindowOf(window, target)) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(target.display, DefaultRootWindow(target.display),
                                        XInternAtom(target.display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &remaining, &data);
  bool active = false;
  if (status == Success && data != nullptr && format == 32 && count == 1) {
    active = *reinterpret_cast<unsigned long*>(data) == target.window;
  }
  if (data != nullptr) XFree(data);
  return active;
}

}  // namespace platform
