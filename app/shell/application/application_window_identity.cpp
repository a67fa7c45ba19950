#include "app/shell/application/application_window_identity.hpp"

#include <gtk/gtk.h>

#include "app/shell/application/wayfern_application.hpp"

// Last: X11's macros would rename words of the headers above.
#include <gdk/x11/gdkx.h>

namespace wayfern {

namespace {

constexpr const char* kDisplayName = "Corvane Talvo";

// GDK names a window's class after the program name, which assistive technology reads as the
// application's name too: each of our windows is given the desktop entry's identifier once GDK made it,
// before it maps, where window managers read it.
gboolean nameWindowClass(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&parameters[0]));
  if (!GTK_IS_NATIVE(widget)) return TRUE;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return TRUE;
  XClassHint hint{.res_name = const_cast<char*>(WayfernApplication::kApplicationID), .res_class = const_cast<char*>(kDisplayName)};
  XSetClassHint(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface), &hint);
  return TRUE;
}

}  // namespace

void nameProgramForTheDesktop() {
  g_set_prgname(kDisplayName);
  g_set_application_name(kDisplayName);
}

void giveWindowsTheApplicationIdentity(const std::filesystem::path& iconsDirectory) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_program_class(display, kDisplayName);
    // The widget class, whose signals a hook names, exists once a widget was made or it is asked for.
    g_type_class_ref(GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, nameWindowClass, nullptr, nullptr);
  }
  // The brand icon as an icon theme holds it (hicolor/scalable/apps/ai.corvane.talvo.svg in the icons
  // folder): GTK gives a window the icons of a theme's sizes only, never a loose file's.
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), iconsDirectory.c_str());
  gtk_window_set_default_icon_name(WayfernApplication::kApplicationID);
}

}  // namespace wayfern
