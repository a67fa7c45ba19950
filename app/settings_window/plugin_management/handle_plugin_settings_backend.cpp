#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/settings_window/plugin_management/plugin_settings_backend.hpp"

namespace wayfern {
namespace {

class HandlePluginSettingsBackend final : public PluginSettingsBackend {
 public:
  explicit HandlePluginSettingsBackend(std::shared_ptr<AgentExtensionSettingsHandle> handle)
      : handle_(std::move(handle)) {}

  boost::asio::awaitable<PluginSettingsResult<AgentPluginCatalog>> loadPluginCatalog(bool forceRefetch) override {
    return handle_->loadPluginCatalog(forceRefetch);
  }
  boost::asio::awaitable<PluginSettingsResult<AgentPluginDetail>> readPlugin(AgentPluginSummary plugin) override {
    return handle_->readPlugin(std::move(plugin));
  }
  boost::asio::awaitable<PluginSettingsResult<AgentPluginInstallResult>> installPlugin(
      AgentPluginSummary plugin) override {
    return handle_->installPlugin(std::move(plugin));
  }
  boost::asio::awaitable<PluginSettingsResult<void>> uninstallPlugin(AgentPluginSummary plugin) override {
    return handle_->uninstallPlugin(std::move(plugin));
  }
  boost::asio::awaitable<PluginSettingsResult<void>> addMarketplace(std::string source,
                                                                    std::optional<std::string> refName,
                                                                    std::vector<std::string> sparsePaths) override {
    return handle_->addMarketplace(std::move(source), std::move(refName), std::move(sparsePaths));
  }
  boost::asio::awaitable<PluginSettingsResult<AgentPluginMarketplaceUpgradeResult>> upgradeMarketplaces() override {
    return handle_->upgradeMarketplaces();
  }
  boost::asio::awaitable<PluginSettingsResult<void>> removeMarketplace(AgentPluginMarketplace marketplace) override {
    return handle_->removeMarketplace(std::move(marketplace));
  }
  boost::asio::awaitable<void> refresh(bool forceReload) override { return handle_->refresh(forceReload); }
  boost::asio::awaitable<void> authenticate(AgentMcpServer server) override {
    return handle_->authenticate(std::move(server));
  }

  const std::vector<AgentMcpServer>& mcpServers() const override { return handle_->mcpServers(); }
  const std::set<std::string>& pendingOAuthServerNames() const override { return handle_->pendingOAuthServerNames(); }
  const std::set<std::string>& awaitingOAuthServerNames() const override { return handle_->awaitingOAuthServerNames(); }
  const std::map<std::string, AgentMcpOAuthCompletion>& oauthCompletions() const override {
    return handle_->oauthCompletions();
  }
  std::uint64_t addObserver(std::function<void()> observer) override {
    return handle_->addObserver(std::move(observer));
  }
  void removeObserver(std::uint64_t token) override { handle_->removeObserver(token); }

 private:
  const std::shared_ptr<AgentExtensionSettingsHandle> handle_;
};

}  // namespace

std::shared_ptr<PluginSettingsBackend> makeHandlePluginSettingsBackend(
    std::shared_ptr<AgentExtensionSettingsHandle> handle) {
  return std::make_shared<HandlePluginSettingsBackend>(std::move(handle));
}

}  // namespace wayfern
