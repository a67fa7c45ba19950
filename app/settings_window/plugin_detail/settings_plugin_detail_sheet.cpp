#include "app/settings_window/plugin_detail/settings_plugin_detail_sheet.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/settings_window/controls/settings_sheet_window.hpp"

namespace wayfern {

SettingsPluginDetailSheet::SettingsPluginDetailSheet(GtkWidget* anchor, AgentPluginSummary plugin,
                                                     SettingsPluginDetailView::Dependencies dependencies,
                                                     std::function<void()> onClosed)
    : onClosed_(std::move(onClosed)) {
  auto model = dependencies.model;
  // The view outlives a click that closes the sheet: it stays until the sheet goes.
  dependencies.dismiss = [this] { close(); };
  view_ = std::make_unique<SettingsPluginDetailView>(plugin, std::move(dependencies));
  settingsOpenSheetWindow(window_, anchor, plugin.displayTitle().c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), SettingsPluginDetailView::width, SettingsPluginDetailView::height);
  if (anchor) gtk_widget_set_direction(window_, gtk_widget_get_direction(anchor));
  gtk_window_set_child(GTK_WINDOW(window_), view_->widget());
  gtk_window_set_focus(GTK_WINDOW(window_), view_->cancelButton());
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<SettingsPluginDetailSheet*>(self)->close();
                     return TRUE;
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(window_));
  firstLoad_.emplace(model->mainExecutor(), model->loadDetail(std::move(plugin)));
}

SettingsPluginDetailSheet::~SettingsPluginDetailSheet() {
  onClosed_ = nullptr;
  close();
}

void SettingsPluginDetailSheet::close() {
  firstLoad_.reset();
  if (!window_) return;
  settingsEndSheetWindow(window_, this);
  if (auto closed = std::exchange(onClosed_, nullptr)) closed();
}

std::shared_ptr<SettingsPluginDetailSheet> presentSettingsPluginDetail(
    GtkWidget* anchor, AgentPluginSummary plugin, SettingsPluginDetailView::Dependencies dependencies,
    std::function<void()> onClosed) {
  return std::make_shared<SettingsPluginDetailSheet>(anchor, std::move(plugin), std::move(dependencies),
                                                     std::move(onClosed));
}

}  // namespace wayfern
