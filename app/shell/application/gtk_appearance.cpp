#include "app/shell/application/gtk_appearance.hpp"

#include <gtk/gtk.h>

#include "platform/main_loop/main_context.hpp"

namespace wayfern {

void GtkAppearance::applyTheme(WayfernTheme theme) {
  platform::runOnMainContext([theme] {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    if (theme == WayfernTheme::followSystem) {
      gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
    } else {
      g_object_set(settings, "gtk-application-prefer-dark-theme", theme == WayfernTheme::dark, nullptr);
    }
  });
}

}  // namespace wayfern
