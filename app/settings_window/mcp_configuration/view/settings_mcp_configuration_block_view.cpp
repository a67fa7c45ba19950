#include "app/settings_window/mcp_configuration/view/settings_mcp_configuration_block_view.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_action_button_style.hpp"
#include "app/settings_window/controls/settings_button_click.hpp"
#include "app/settings_window/mcp_configuration/view/settings_mcp_view_widgets.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {
namespace {

// The switch's wish, and the flag that lets its own snap-back through.
struct BlockSwitchRequest {
  std::function<void(bool)> setEnabled;
  bool restoring = false;
};

GtkWidget* blockEnabledSwitch(bool isEnabled, WayfernLanguage language, std::function<void(bool)> setEnabled) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* toggle = gtk_switch_new();
  gtk_switch_set_active(GTK_SWITCH(toggle), isEnabled);
  gtk_widget_set_name(toggle, "settingsMcpEnabledSwitch");
  gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
  g_signal_connect_data(
      toggle, "state-set", G_CALLBACK(+[](GtkSwitch* widget, gboolean state, gpointer data) -> gboolean {
        auto& request = *static_cast<BlockSwitchRequest*>(data);
        if (request.restoring) return FALSE;
        // Back to what the configuration says until it says otherwise.
        request.restoring = true;
        gtk_switch_set_active(widget, !state);
        request.restoring = false;
        request.setEnabled(state);
        return TRUE;
      }),
      new BlockSwitchRequest{std::move(setEnabled)},
      [](gpointer data, GClosure*) { delete static_cast<BlockSwitchRequest*>(data); }, GConnectFlags(0));
  GtkWidget* label = settingsMcpLabel(settingsText(kSettingsExtensionsMcpConfigurationEnabled, language), "settings-mcp-body");
  gtk_box_append(GTK_BOX(row), label);
  gtk_box_append(GTK_BOX(row), toggle);
  return row;
}

GtkWidget* blockButtons(WayfernLanguage language, SettingsMcpConfigurationBlockView::Actions& actions) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  GtkWidget* edit = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpConfigurationEdit, language),
                                                      SettingsActionButtonStyle::Role::standard);
  gtk_widget_set_name(edit, "settingsMcpEdit");
  onSettingsButtonClicked(edit, std::move(actions.edit));
  GtkWidget* remove = SettingsActionButtonStyle::button(settingsText(kSettingsExtensionsMcpConfigurationDelete, language),
                                                        SettingsActionButtonStyle::Role::destructive);
  gtk_widget_set_name(remove, "settingsMcpDelete");
  onSettingsButtonClicked(remove, std::move(actions.requestDeletion));
  gtk_box_append(GTK_BOX(row), edit);
  gtk_box_append(GTK_BOX(row), remove);
  return row;
}

}  // namespace

GtkWidget* SettingsMcpConfigurationBlockView::make(const SettingsMcpConfigurationBlock& block, WayfernLanguage language,
                                                   Actions actions) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_name(content, "settingsMcpConfigurationBlock");
  GtkWidget* summary = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_box_append(GTK_BOX(summary), settingsMcpLabel(block.server.name, "settings-mcp-name"));
  if (block.transportSummary) {
    gtk_box_append(GTK_BOX(summary), settingsMcpSelectableLabel(*block.transportSummary, "settings-mcp-detail"));
  } else {
    gtk_box_append(GTK_BOX(summary), settingsMcpLabel(settingsText(kSettingsExtensionsMcpConfigurationUnsupported, language),
                                                      "settings-mcp-detail", true));
  }
  gtk_box_append(GTK_BOX(content), summary);
  if (block.transportSummary) {
    gtk_box_append(GTK_BOX(content), blockEnabledSwitch(block.isEnabled, language, std::move(actions.setEnabled)));
    gtk_box_append(GTK_BOX(content), blockButtons(language, actions));
  }
  gtk_widget_set_sensitive(content, !block.isDisabled);
  return content;
}

}  // namespace wayfern
