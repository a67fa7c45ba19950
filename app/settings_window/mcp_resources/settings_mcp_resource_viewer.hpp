#pragma once
// The MCP resource viewer's state: one resource a server advertises, read once through the extension
// settings handle when the sheet is shown and again by Refresh after a failure; `ready` is final. Every
// failure of the read is the same `failed` phase, without detail. The contents come from an outside
// server: the view shows text items as plain text and blob items by their size only, whatever their
// MIME type. Main thread only; a read still running when the viewer goes is discarded with it. Made
// with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class SettingsMcpResourceViewer : public std::enable_shared_from_this<SettingsMcpResourceViewer> {
 public:
  enum class Phase { ready, loading, failed };

  // `dismiss` closes the sheet.
  SettingsMcpResourceViewer(std::shared_ptr<AgentExtensionSettingsHandle> handle, AgentMcpServer server,
                            AgentMcpResource resource, boost::asio::any_io_executor mainExecutor,
                            std::function<void()> dismiss);
  SettingsMcpResourceViewer(const SettingsMcpResourceViewer&) = delete;
  SettingsMcpResourceViewer& operator=(const SettingsMcpResourceViewer&) = delete;

  Phase phase() const { return phase_; }
  // The contents of `ready`.
  const std::optional<AgentMcpResourceReadResult>& result() const { return result_; }
  // The header: the resource's title, or its name without one.
  const std::string& title() const { return resource_.title ? *resource_.title : resource_.name; }
  const std::string& uri() const { return resource_.uri; }

  std::uint64_t addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

  // The first read, as the task of the sheet being shown: the view owns it and cancels it on closing.
  boost::asio::awaitable<void> shown();
  // The failed phase's refresh button: reads again.
  void refresh();
  void close();

 private:
  static boost::asio::awaitable<void> load(std::weak_ptr<SettingsMcpResourceViewer> viewer);

  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
  const AgentMcpServer server_;
  const AgentMcpResource resource_;
  const boost::asio::any_io_executor mainExecutor_;
  const std::function<void()> dismiss_;
  Phase phase_ = Phase::loading;
  std::optional<AgentMcpResourceReadResult> result_;
  foundation::ObserverList observers_;
};

}  // namespace wayfern
