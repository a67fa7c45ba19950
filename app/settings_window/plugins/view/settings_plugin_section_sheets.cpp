#include "app/settings_window/plugins/view/settings_plugin_section_sheets.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_sheet_window.hpp"
#include "app/settings_window/plugins/view/settings_plugin_marketplace_editor.hpp"
#include "app/settings_window/style/settings_string_table.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

GtkWindow* windowOf(GtkWidget* anchor) {
  GtkRoot* root = anchor ? gtk_widget_get_root(anchor) : nullptr;
  return root && GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
}

}  // namespace

SettingsPluginMarketplaceEditorSheet::SettingsPluginMarketplaceEditorSheet(
    GtkWidget* anchor, std::shared_ptr<SettingsPluginManagementSection> section,
    boost::asio::any_io_executor mainExecutor, WayfernLanguage language)
    : section_(std::move(section)) {
  editor_ = std::make_unique<SettingsPluginMarketplaceEditor>(
      section_->marketplaceDraft().value_or(SettingsPluginMarketplaceDraft{}), language,
      SettingsPluginMarketplaceEditor::Actions{
          .save =
              [section = std::weak_ptr(section_), mainExecutor](SettingsPluginMarketplaceDraft draft) {
                const auto alive = section.lock();
                if (!alive) return;
                foundation::spawnTask(mainExecutor, alive->saveMarketplace(std::move(draft)), "marketplace add");
              },
          .dismiss =
              [section = std::weak_ptr(section_)] {
                if (const auto alive = section.lock()) alive->dismissMarketplaceEditor();
              }});
  settingsOpenSheetWindow(window_, anchor, settingsText(kSettingsExtensionsMarketplaceAdd, language).c_str());
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_child(GTK_WINDOW(window_), editor_->widget());
  // The window's close button only clears the draft, which closes the sheet.
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<SettingsPluginMarketplaceEditorSheet*>(self)->section_->dismissMarketplaceEditor();
                     return TRUE;
                   }),
                   this);
  follow();
  gtk_window_present(GTK_WINDOW(window_));
}

SettingsPluginMarketplaceEditorSheet::~SettingsPluginMarketplaceEditorSheet() {
  settingsEndSheetWindow(window_, this);
}

void SettingsPluginMarketplaceEditorSheet::follow() {
  editor_->setOwnerState(section_->isSavingMarketplace(), section_->model()->failureCode().has_value());
}

SettingsMarketplaceRemovalDialog::SettingsMarketplaceRemovalDialog(GtkWidget* anchor, WayfernLanguage language,
                                                                   std::function<void()> confirm,
                                                                   std::function<void()> cancel)
    : confirm_(std::move(confirm)), cancel_(std::move(cancel)) {
  const std::string title = settingsText(kSettingsExtensionsMarketplaceRemoveTitle, language);
  settingsHoldSheetWindow(dialog_, gtk_message_dialog_new(windowOf(anchor), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                                          GTK_BUTTONS_NONE, "%s", title.c_str()));
  gtk_dialog_add_button(GTK_DIALOG(dialog_), settingsText(kCommonCancel, language).c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* remove = gtk_dialog_add_button(
      GTK_DIALOG(dialog_), settingsText(kSettingsExtensionsMarketplaceRemove, language).c_str(), GTK_RESPONSE_ACCEPT);
  gtk_widget_add_css_class(remove, "destructive-action");
  gtk_widget_set_name(remove, "settingsMarketplaceConfirmRemoval");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog_, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer self) {
                     static_cast<SettingsMarketplaceRemovalDialog*>(self)->answer(response == GTK_RESPONSE_ACCEPT);
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(dialog_));
}

SettingsMarketplaceRemovalDialog::~SettingsMarketplaceRemovalDialog() {
  settingsEndSheetWindow(dialog_, this);
}

void SettingsMarketplaceRemovalDialog::answer(bool confirmed) {
  if (!dialog_) return;
  settingsEndSheetWindow(dialog_, this);
  // The answer may end this object: nothing of it is touched afterwards.
  const auto answer = confirmed ? confirm_ : cancel_;
  answer();
}

}  // namespace wayfern
