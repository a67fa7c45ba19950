#include "app/settings_window/controls/settings_refresh_value.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

SettingsRefreshValue::SettingsRefreshValue(WayfernLanguage language, Actions actions)
    : actions_(std::move(actions)),
      row_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8)),
      button_(SettingsActionButtonStyle::button(settingsText(kSettingsValueRefresh, language),
                                                SettingsActionButtonStyle::Role::standard)),
      spinner_(gtk_spinner_new()) {
  gtk_widget_set_valign(row_, GTK_ALIGN_CENTER);
  GtkWidget* placeholder = gtk_label_new("--");
  gtk_widget_add_css_class(placeholder, "settings-refresh-placeholder");
  gtk_box_append(GTK_BOX(row_), placeholder);
  gtk_box_append(GTK_BOX(row_), button_);
  gtk_box_append(GTK_BOX(row_), spinner_);
  gtk_widget_set_visible(spinner_, FALSE);
  onSettingsButtonClicked(button_, [this] {
    if (actions_.logInteraction) actions_.logInteraction(CorvaneTalvoTelemetryInteraction::accountRefreshClicked);
    if (actions_.startRefresh) actions_.startRefresh();
  });
}

void SettingsRefreshValue::setRefreshing(bool refreshing) {
  refreshing_ = refreshing;
  gtk_widget_set_visible(button_, !refreshing);
  gtk_widget_set_visible(spinner_, refreshing);
  gtk_spinner_set_spinning(GTK_SPINNER(spinner_), refreshing);
}

}  // namespace wayfern
