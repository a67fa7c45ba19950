#pragma once
// The MCP resource viewer as a sheet: a modal window over the anchor's window that reads the resource
// once it is shown and closes by Close, by the window's close button or when its owner releases it.
// A read still running then is cancelled and its outcome discarded. Main thread.
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>

#include "app/settings_window/mcp_resources/view/settings_mcp_resource_view.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class SettingsMcpResourceSheet {
 public:
  SettingsMcpResourceSheet(GtkWidget* anchor, std::shared_ptr<AgentExtensionSettingsHandle> handle,
                           AgentMcpServer server, AgentMcpResource resource, boost::asio::any_io_executor mainExecutor,
                           WayfernLanguage language);
  ~SettingsMcpResourceSheet();
  SettingsMcpResourceSheet(const SettingsMcpResourceSheet&) = delete;
  SettingsMcpResourceSheet& operator=(const SettingsMcpResourceSheet&) = delete;

  // The window while the sheet is open, else none.
  GtkWidget* window() const { return window_; }
  const SettingsMcpResourceView& view() const { return *view_; }

 private:
  void close();

  std::unique_ptr<SettingsMcpResourceView> view_;
  GtkWidget* window_ = nullptr;
  std::optional<foundation::OwnedTask<void>> firstRead_;
};

// The sheet as its owner keeps it: released, it closes.
std::shared_ptr<void> presentSettingsMcpResourceViewer(GtkWidget* anchor, std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                                       AgentMcpServer server, AgentMcpResource resource,
                                                       boost::asio::any_io_executor mainExecutor, WayfernLanguage language);

}  // namespace wayfern
