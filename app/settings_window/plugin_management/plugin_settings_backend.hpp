#pragma once
// PluginSettingsBackend: the part of the agent extension settings handle that the plugin settings use,
// so that the model depends on these requests and the MCP sign-in state only. Main thread only, like the
// handle. `HandlePluginSettingsBackend` serves it from the application's handle.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;

template <class T>
using PluginSettingsResult = std::expected<T, AgentExtensionSettingsFailure>;

class PluginSettingsBackend {
 public:
  virtual ~PluginSettingsBackend() = default;

  // Reads: 30 s deadlines. Changes and the upgrade: 60 s deadlines (the handle's).
  virtual boost::asio::awaitable<PluginSettingsResult<AgentPluginCatalog>> loadPluginCatalog(bool forceRefetch) = 0;
  virtual boost::asio::awaitable<PluginSettingsResult<AgentPluginDetail>> readPlugin(AgentPluginSummary plugin) = 0;
  virtual boost::asio::awaitable<PluginSettingsResult<AgentPluginInstallResult>> installPlugin(
      AgentPluginSummary plugin) = 0;
  virtual boost::asio::awaitable<PluginSettingsResult<void>> uninstallPlugin(AgentPluginSummary plugin) = 0;
  // An empty `sparsePaths` is sent as none.
  virtual boost::asio::awaitable<PluginSettingsResult<void>> addMarketplace(std::string source,
                                                                            std::optional<std::string> refName,
                                                                            std::vector<std::string> sparsePaths) = 0;
  // Every marketplace (none named).
  virtual boost::asio::awaitable<PluginSettingsResult<AgentPluginMarketplaceUpgradeResult>> upgradeMarketplaces() = 0;
  virtual boost::asio::awaitable<PluginSettingsResult<void>> removeMarketplace(AgentPluginMarketplace marketplace) = 0;
  // Skills and MCP servers again; `forceReload` makes the runtime read its configuration anew.
  virtual boost::asio::awaitable<void> refresh(bool forceReload) = 0;
  // Starts the server's OAuth sign-in.
  virtual boost::asio::awaitable<void> authenticate(AgentMcpServer server) = 0;

  // Observed state of the handle; observers hear of every change of it.
  virtual const std::vector<AgentMcpServer>& mcpServers() const = 0;
  virtual const std::set<std::string>& pendingOAuthServerNames() const = 0;
  virtual const std::set<std::string>& awaitingOAuthServerNames() const = 0;
  virtual const std::map<std::string, AgentMcpOAuthCompletion>& oauthCompletions() const = 0;
  virtual std::uint64_t addObserver(std::function<void()> observer) = 0;
  virtual void removeObserver(std::uint64_t token) = 0;
};

// The backend over the application's handle (shared with the other extension settings pages).
std::shared_ptr<PluginSettingsBackend> makeHandlePluginSettingsBackend(
    std::shared_ptr<AgentExtensionSettingsHandle> handle);

}  // namespace wayfern
