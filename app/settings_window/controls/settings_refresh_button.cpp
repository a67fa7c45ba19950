#include "app/settings_window/controls/settings_refresh_button.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

GtkWidget* SettingsRefreshButton::make(WayfernLanguage language, std::function<void()> action) {
  GtkWidget* button = gtk_button_new_from_icon_name(settingsIconName("arrow.clockwise"));
  gtk_widget_add_css_class(button, "settings-refresh");
  gtk_widget_set_size_request(button, side, side);
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  const std::string title = settingsText(kSettingsValueRefresh, language);
  gtk_widget_set_tooltip_text(button, title.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
  onSettingsButtonClicked(button, std::move(action));
  return button;
}

}  // namespace wayfern
