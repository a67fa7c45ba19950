#include "app/settings_window/plugin_detail/settings_plugin_mcp_sign_in_row.hpp"

#include <gtk/gtk.h>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_style_sheet.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

namespace {

GtkWidget* rowLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_text(GTK_LABEL(label), text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

}  // namespace

GtkWidget* SettingsPluginMcpSignInRow::make(const SettingsPluginMcpSignInRowPresentation& row, WayfernLanguage language,
                                            std::function<void()> authenticate) {
  using Status = SettingsPluginMcpSignInRowPresentation::Status;
  SettingsPluginDetailStyleSheet::apply();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  GtkWidget* title = rowLabel(row.title, "settings-plugin-sign-in-title");
  gtk_widget_set_hexpand(title, TRUE);
  gtk_widget_set_valign(title, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(box), title);
  if (row.status == Status::signingIn) {
    GtkWidget* spinner = gtk_spinner_new();
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_box_append(GTK_BOX(box), spinner);
  }
  if (row.statusText) {
    gtk_box_append(GTK_BOX(box), rowLabel(settingsText(*row.statusText, language),
                                          row.status == Status::signingIn ? "settings-plugin-sign-in-status"
                                                                          : "settings-plugin-detail-secondary"));
  }
  if (row.showsFailure) {
    gtk_box_append(GTK_BOX(box),
                   rowLabel(settingsText(kSettingsExtensionsMcpFailed, language), "settings-plugin-sign-in-failed"));
  }
  if (row.showsAuthenticate) {
    GtkWidget* button = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpAuthenticate, language),
                                                          SettingsActionButtonStyle::Role::standard);
    gtk_widget_set_name(button, "settingsPluginMcpAuthenticate");
    onSettingsButtonClicked(button, [authenticate = std::move(authenticate)] {
      logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mcpAuthenticateClicked, Surface::settings);
      if (authenticate) authenticate();
    });
    gtk_box_append(GTK_BOX(box), button);
  }
  return box;
}

}  // namespace wayfern
