#include "app/settings_window/mcp_resources/view/settings_mcp_resource_sheet.hpp"

#include <gtk/gtk.h>

#include "app/settings_window/controls/settings_sheet_window.hpp"

namespace wayfern {

SettingsMcpResourceSheet::SettingsMcpResourceSheet(GtkWidget* anchor, std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                                   AgentMcpServer server, AgentMcpResource resource,
                                                   boost::asio::any_io_executor mainExecutor, WayfernLanguage language) {
  // The viewer's dismissal closes the window; the view stays until the sheet goes, as the click that
  // closed it may still be in its code.
  auto viewer = std::make_shared<SettingsMcpResourceViewer>(std::move(handle), std::move(server), std::move(resource),
                                                            mainExecutor, [this] { close(); });
  view_ = std::make_unique<SettingsMcpResourceView>(viewer, language);
  settingsOpenSheetWindow(window_, anchor, viewer->title().c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), SettingsMcpResourceView::minimumWidth,
                              SettingsMcpResourceView::minimumHeight + 80);
  gtk_window_set_child(GTK_WINDOW(window_), view_->widget());
  // Not the selectable URI, which would show selected.
  gtk_window_set_focus(GTK_WINDOW(window_), view_->closeButton());
  g_signal_connect(window_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer self) -> gboolean {
                     static_cast<SettingsMcpResourceSheet*>(self)->close();
                     return TRUE;
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(window_));
  firstRead_.emplace(mainExecutor, viewer->shown());
}

SettingsMcpResourceSheet::~SettingsMcpResourceSheet() { close(); }

void SettingsMcpResourceSheet::close() {
  firstRead_.reset();
  settingsEndSheetWindow(window_, this);
}

std::shared_ptr<void> presentSettingsMcpResourceViewer(GtkWidget* anchor, std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                                       AgentMcpServer server, AgentMcpResource resource,
                                                       boost::asio::any_io_executor mainExecutor, WayfernLanguage language) {
  return std::make_shared<SettingsMcpResourceSheet>(anchor, std::move(handle), std::move(server), std::move(resource),
                                                    std::move(mainExecutor), language);
}

}  // namespace wayfern
