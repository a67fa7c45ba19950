#pragma once
// For display tests: the X window of one of the test's own GTK windows.
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdint>

namespace wayfern::testing {

// 0 before the window is realized.
inline std::uint32_t xidOf(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface ? std::uint32_t(gdk_x11_surface_get_xid(surface)) : 0;
}

}  // namespace wayfern::testing
