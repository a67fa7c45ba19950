#include "app/shell/application/application_window_identity.hpp"

#include <gtk/gtk.h>

#include "app/shell/application/wayfern_application.hpp"

// Last: X11's macros would rename words of the headers above.
#include <gdk/x11/gdkx.h>

namespace wayfern {

namespace {

constexpr const char* kWindowClass = "Corvane Talvo";

}  // namespace

void nameProgramForTheDesktop() { g_set_prgname(WayfernApplication::kApplicationID); }

void giveWindowsTheApplicationIdentity(const std::filesystem::path& iconsDirectory) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_program_class(display, kWindowClass);
  // The brand icon as an icon theme holds it (hicolor/scalable/apps/ai.corvane.talvo.svg in the icons
  // folder): GTK gives a window the icons of a theme's sizes only, never a loose file's.
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), iconsDirectory.c_str());
  gtk_window_set_default_icon_name(WayfernApplication::kApplicationID);
}

}  // namespace wayfern
