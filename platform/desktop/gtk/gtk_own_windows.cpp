#include "platform/desktop/gtk/gtk_own_windows.hpp"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

namespace platform {
namespace {

std::optional<OwnWindowDescription> describeOwnWindow(GtkWindow* window) {
  const bool decorated = gtk_window_get_decorated(window) != FALSE;
  const bool modal = gtk_window_get_modal(window) != FALSE;
  OwnWindowDescription description;
  description.isModalPanel = modal;
  description.canBecomeMain = !modal && gtk_window_get_transient_for(window) == nullptr;
  description.closeButton.exists = decorated && gtk_window_get_deletable(window) != FALSE;
  description.minimizeButton.exists = decorated;
  description.zoomButton.exists = decorated && gtk_window_get_resizable(window) != FALSE;
  return description;
}

}  // namespace

GtkWindow* gtkToplevelWithNumber(std::uint32_t windowID) {
  GListModel* toplevels = gtk_window_get_toplevels();
  const guint count = g_list_model_get_n_items(toplevels);
  GtkWindow* found = nullptr;
  for (guint index = 0; found == nullptr && index < count; ++index) {
    auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (surface != nullptr && GDK_IS_X11_SURFACE(surface) && gdk_x11_surface_get_xid(surface) == static_cast<Window>(windowID)) {
      found = window;
    }
    // The list holds it still.
    g_object_unref(window);
  }
  return found;
}

std::optional<OwnWindowDescription> GtkOwnWindows::windowWithNumber(std::uint32_t windowID) {
  GtkWindow* window = gtkToplevelWithNumber(windowID);
  if (window == nullptr) return std::nullopt;
  return describeOwnWindow(window);
}

}  // namespace platform
