#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor_sheet.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_sheet_window.hpp"
#include "app/settings_window/mcp_editor/settings_mcp_configuration_editor.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

std::shared_ptr<SettingsMcpConfigurationEditorSheet> SettingsMcpConfigurationEditorSheet::present(
    GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section,
    boost::asio::any_io_executor mainExecutor, WayfernLanguage language) {
  if (!section->draft()) return nullptr;
  return std::make_shared<SettingsMcpConfigurationEditorSheet>(anchor, std::move(section), std::move(mainExecutor),
                                                              language);
}

SettingsMcpConfigurationEditorSheet::SettingsMcpConfigurationEditorSheet(
    GtkWidget* anchor, std::shared_ptr<SettingsMcpConfigurationSection> section,
    boost::asio::any_io_executor mainExecutor, WayfernLanguage language)
    : section_(std::move(section)), draftID_(section_->draft().value().id) {
  editor_ = std::make_unique<SettingsMcpConfigurationEditor>(
      *section_->draft(), language,
      SettingsMcpConfigurationEditor::Actions{
          .startSave =
              [section = std::weak_ptr(section_), mainExecutor](SettingsMcpConfigurationDraft draft) {
                const auto alive = section.lock();
                if (!alive) return;
                foundation::spawnTask(mainExecutor, alive->saveFromEditor(std::move(draft)), "MCP editor save");
              },
          .dismiss = [section = std::weak_ptr(section_)] {
            if (const auto alive = section.lock()) alive->dismissEditor();
          }});

  settingsOpenSheetWindow(window_, anchor, gtk_label_get_text(GTK_LABEL(editor_->controls().title)));
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_child(GTK_WINDOW(window_), editor_->widget());
  // The window's close button is a Cancel that logs nothing; the section's draft decides the close.
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<SettingsMcpConfigurationEditorSheet*>(self)->section_->dismissEditor();
                     return TRUE;
                   }),
                   this);
  observation_ = section_->addObserver([this] { follow(); });
  follow();
  if (window_) gtk_window_present(GTK_WINDOW(window_));
}

SettingsMcpConfigurationEditorSheet::~SettingsMcpConfigurationEditorSheet() {
  section_->removeObserver(observation_);
  close();
}

void SettingsMcpConfigurationEditorSheet::follow() {
  if (!section_->draft() || section_->draft()->id != draftID_) {
    close();
    return;
  }
  const auto& model = *section_->model();
  editor_->setOwnerState(model.isMutating(), model.failureCode());
}

void SettingsMcpConfigurationEditorSheet::close() {
  // The editor stays until the sheet goes: the click that closed the sheet may still be in its code.
  settingsEndSheetWindow(window_, this);
}

std::shared_ptr<void> presentSettingsMcpConfigurationEditor(GtkWidget* anchor,
                                                            std::shared_ptr<SettingsMcpConfigurationSection> section,
                                                            boost::asio::any_io_executor mainExecutor,
                                                            WayfernLanguage language) {
  return SettingsMcpConfigurationEditorSheet::present(anchor, std::move(section), std::move(mainExecutor), language);
}

}  // namespace wayfern
