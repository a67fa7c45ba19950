#include "app/settings_window/general/settings_general_rows.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/general/settings_general_icons.hpp"
#include "app/settings_window/style/settings_general_texts.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

GtkWidget* settingsGeneralRow(const std::string& title, GtkWidget* control) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_size_request(row, -1, 28);
  gtk_widget_set_hexpand(row, TRUE);
  GtkWidget* label = gtk_label_new(title.c_str());
  gtk_widget_add_css_class(label, "settings-row-title");
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_widget_set_margin_end(label, 16);  // the spacer's least width
  gtk_box_append(GTK_BOX(row), label);
  gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(control, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(row), control);
  return row;
}

GtkWidget* settingsGeneralLine(const std::string& text, SettingsGeneralLineStyle style) {
  GtkWidget* line = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(line), 0);
  gtk_label_set_wrap(GTK_LABEL(line), TRUE);
  gtk_widget_set_halign(line, GTK_ALIGN_START);
  switch (style) {
    case SettingsGeneralLineStyle::caption: gtk_widget_add_css_class(line, "settings-caption"); break;
    case SettingsGeneralLineStyle::failureCaption:
      gtk_widget_add_css_class(line, "settings-caption");
      gtk_widget_add_css_class(line, "failure");
      break;
    case SettingsGeneralLineStyle::note: gtk_widget_add_css_class(line, "settings-note"); break;
  }
  return line;
}

SettingsPermissionRow settingsPermissionRow(const SettingsPermissionRowContents& contents, WayfernLanguage language,
                                            std::function<void()> allow) {
  SettingsPermissionRow made;
  made.row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_hexpand(made.row, TRUE);

  GtkWidget* description = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(description, TRUE);
  gtk_widget_set_margin_end(description, 16);
  GtkWidget* heading = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* icon = gtk_image_new_from_icon_name(settingsGeneralIconName(contents.imageName));
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 12);
  gtk_widget_add_css_class(icon, "settings-permission-icon");
  gtk_accessible_update_state(GTK_ACCESSIBLE(icon), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
  GtkWidget* title = gtk_label_new(contents.title.c_str());
  gtk_widget_add_css_class(title, "settings-permission-title");
  gtk_box_append(GTK_BOX(heading), icon);
  gtk_box_append(GTK_BOX(heading), title);
  GtkWidget* detail = settingsGeneralLine(contents.detail, SettingsGeneralLineStyle::caption);
  gtk_widget_set_margin_start(detail, 22);
  gtk_box_append(GTK_BOX(description), heading);
  gtk_box_append(GTK_BOX(description), detail);
  gtk_box_append(GTK_BOX(made.row), description);

  if (contents.granted) {
    made.badge = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    gtk_widget_add_css_class(made.badge, "settings-allowed-badge");
    GtkWidget* allowed = gtk_image_new_from_icon_name(settingsGeneralIconName("SettingsAllowedIcon"));
    gtk_image_set_pixel_size(GTK_IMAGE(allowed), 12);
    gtk_accessible_update_state(GTK_ACCESSIBLE(allowed), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    GtkWidget* text = gtk_label_new(settingsText(kPermissionAllowed, language).c_str());
    gtk_label_set_single_line_mode(GTK_LABEL(text), TRUE);
    gtk_box_append(GTK_BOX(made.badge), allowed);
    gtk_box_append(GTK_BOX(made.badge), text);
    gtk_widget_set_valign(made.badge, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(made.row), made.badge);
  } else {
    made.allowButton = gtk_button_new_with_label(settingsText(kPermissionAllow, language).c_str());
    gtk_widget_add_css_class(made.allowButton, "settings-capsule");
    gtk_widget_set_valign(made.allowButton, GTK_ALIGN_CENTER);
    onSettingsButtonClicked(made.allowButton, std::move(allow));
    gtk_box_append(GTK_BOX(made.row), made.allowButton);
  }
  return made;
}

}  // namespace wayfern
