#include "app/settings_window/mcp_configuration/view/settings_mcp_deletion_dialog.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/style/settings_text_format.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

SettingsMcpDeletionDialog::SettingsMcpDeletionDialog(GtkWidget* anchor, const std::string& serverName,
                                                     WayfernLanguage language, Answers answers)
    : answers_(std::move(answers)) {
  GtkRoot* root = anchor ? gtk_widget_get_root(anchor) : nullptr;
  const std::string title = settingsText(kSettingsExtensionsMcpConfigurationDeleteTitle, language);
  dialog_ = gtk_message_dialog_new(root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr, GTK_DIALOG_MODAL,
                                   GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", title.c_str());
  const std::string message =
      settingsFormattedText(kSettingsExtensionsMcpConfigurationDeleteMessage, language, {serverName});
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s", message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog_), settingsText(kCommonCancel, language).c_str(),
                        GTK_RESPONSE_CANCEL);
  GtkWidget* remove = gtk_dialog_add_button(
      GTK_DIALOG(dialog_), settingsText(kSettingsExtensionsMcpConfigurationDelete, language).c_str(), GTK_RESPONSE_ACCEPT);
  gtk_widget_add_css_class(remove, "destructive-action");
  gtk_widget_set_name(remove, "settingsMcpConfirmDeletion");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog_, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer self) {
                     static_cast<SettingsMcpDeletionDialog*>(self)->answer(response == GTK_RESPONSE_ACCEPT);
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

SettingsMcpDeletionDialog::~SettingsMcpDeletionDialog() {
  if (!dialog_) return;
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_window_destroy(GTK_WINDOW(std::exchange(dialog_, nullptr)));
}

void SettingsMcpDeletionDialog::answer(bool confirmed) {
  if (!dialog_) return;
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_window_destroy(GTK_WINDOW(std::exchange(dialog_, nullptr)));
  // The answer may end this object: nothing of it is touched afterwards.
  const auto answer = confirmed ? answers_.confirm : answers_.cancel;
  answer();
}

}  // namespace wayfern
