#include "app/settings_window/controls/settings_failure_label.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/style/settings_icons.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

GtkWidget* SettingsFailureLabel::make(WayfernLanguage language) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_add_css_class(row, "settings-failure-label");
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsIconName("exclamationmark.triangle.fill"));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 12);
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkWidget* title = gtk_label_new(settingsText(kSettingsFailure, language).c_str());
  gtk_label_set_single_line_mode(GTK_LABEL(title), TRUE);
  gtk_label_set_xalign(GTK_LABEL(title), 0);
  gtk_box_append(GTK_BOX(row), icon);
  gtk_box_append(GTK_BOX(row), title);
  return row;
}

}  // namespace wayfern
