#include "app/settings_window/controls/settings_action_button_style.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/style/settings_visual_style.hpp"

namespace wayfern {

GtkWidget* SettingsActionButtonStyle::apply(GtkWidget* button, Role role) {
  gtk_widget_add_css_class(button, "settings-action");
  if (role == Role::destructive) gtk_widget_add_css_class(button, "destructive");
  return button;
}

GtkWidget* SettingsActionButtonStyle::button(const std::string& title, Role role) {
  return apply(gtk_button_new_with_label(title.c_str()), role);
}

WayfernColor SettingsActionButtonStyle::labelColor(Role role, ColorScheme colorScheme) {
  if (role == Role::destructive) return kSettingsSystemRed;
  return SettingsVisualStyle(colorScheme).primaryText;
}

WayfernColor SettingsActionButtonStyle::background(ColorScheme colorScheme) {
  return SettingsVisualStyle(colorScheme).controlFill;
}

}  // namespace wayfern
