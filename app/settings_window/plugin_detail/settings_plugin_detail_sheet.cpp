#include "app/settings_window/plugin_detail/settings_plugin_detail_sheet.hpp"

#include <gtk/gtk.h>

#include "app/home_settings/extensions_settings/settings_plugin_management_model.hpp"

namespace wayfern {

SettingsPluginDetailSheet::SettingsPluginDetailSheet(GtkWidget* anchor, AgentPluginSummary plugin,
                                                     SettingsPluginDetailView::Dependencies dependencies,
                                                     std::function<void()> onClosed)
    : onClosed_(std::move(onClosed)) {
  auto model = dependencies.model;
  // The view outlives a click that closes the sheet: it stays until the sheet goes.
  dependencies.dismiss = [this] { close(); };
  view_ = std::make_unique<SettingsPluginDetailView>(plugin, std::move(dependencies));
  window_ = gtk_window_new();
  gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window_), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window_), SettingsPluginDetailView::width, SettingsPluginDetailView::height);
  gtk_window_set_title(GTK_WINDOW(window_), plugin.displayTitle().c_str());
  if (GtkRoot* root = anchor ? gtk_widget_get_root(anchor) : nullptr; GTK_IS_WINDOW(root)) {
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(root));
    gtk_widget_set_direction(window_, gtk_widget_get_direction(anchor));
  }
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
  GtkWidget* window = std::exchange(window_, nullptr);
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_set_visible(window, FALSE);
  gtk_window_destroy(GTK_WINDOW(window));
  if (auto closed = std::exchange(onClosed_, nullptr)) closed();
}

std::shared_ptr<SettingsPluginDetailSheet> presentSettingsPluginDetail(
    GtkWidget* anchor, AgentPluginSummary plugin, SettingsPluginDetailView::Dependencies dependencies,
    std::function<void()> onClosed) {
  return std::make_shared<SettingsPluginDetailSheet>(anchor, std::move(plugin), std::move(dependencies),
                                                     std::move(onClosed));
}

}  // namespace wayfern
