#include "app/settings_window/mcp_resources/settings_mcp_resource_viewer.hpp"

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

SettingsMcpResourceViewer::SettingsMcpResourceViewer(std::shared_ptr<AgentExtensionSettingsHandle> handle,
                                                     AgentMcpServer server, AgentMcpResource resource,
                                                     boost::asio::any_io_executor mainExecutor,
                                                     std::function<void()> dismiss)
    : handle_(std::move(handle)),
      server_(std::move(server)),
      resource_(std::move(resource)),
      mainExecutor_(std::move(mainExecutor)),
      dismiss_(std::move(dismiss)) {}

boost::asio::awaitable<void> SettingsMcpResourceViewer::shown() { co_await load(weak_from_this()); }

void SettingsMcpResourceViewer::refresh() {
  if (phase_ != Phase::failed) return;
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mcpResourceRefreshClicked,
                          CorvaneTalvoTelemetrySurface::settings);
  foundation::spawnTask(mainExecutor_, load(weak_from_this()), "MCP resource read");
}

void SettingsMcpResourceViewer::close() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mcpResourceClosed, CorvaneTalvoTelemetrySurface::settings);
  dismiss_();
}

boost::asio::awaitable<void> SettingsMcpResourceViewer::load(std::weak_ptr<SettingsMcpResourceViewer> viewer) {
  std::shared_ptr<AgentExtensionSettingsHandle> handle;
  AgentMcpServer server;
  AgentMcpResource resource;
  if (const auto alive = viewer.lock()) {
    alive->observers_.assign(alive->phase_, Phase::loading);
    handle = alive->handle_;
    server = alive->server_;
    resource = alive->resource_;
  } else {
    co_return;
  }
  auto read = co_await handle->readMcpResource(resource, server);
  const auto alive = viewer.lock();
  if (!alive) co_return;  // closed meanwhile: the outcome goes with the viewer
  if (read) {
    alive->result_ = std::move(*read);
    alive->observers_.assign(alive->phase_, Phase::ready);
  } else {
    alive->observers_.assign(alive->phase_, Phase::failed);
  }
}

}  // namespace wayfern
