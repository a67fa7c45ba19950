// The handle's seven plugin and marketplace operations: one request each, with its precondition, its
// params and its answer check. None of them touches the handle's observed state.
#include <chrono>

#include "app/agent_runtime/bus/commands/agent_runtime_plugin_params.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_response_parsing.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

constexpr auto kPluginReadTimeout = std::chrono::seconds(30);
constexpr auto kPluginChangeTimeout = std::chrono::seconds(60);

AgentExtensionSettingsFailure refusedPluginRequest(AgentRuntimeMethod method) {
  return AgentExtensionSettingsFailure::runtime(
      AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::invalidResourceName()));
}

VadedJSONValue pluginIdentity(const AgentPluginSummary& plugin, const std::optional<std::string>& installAttemptID) {
  return pluginInstallIdentityFields(plugin.name, plugin.marketplaceName, plugin.marketplacePath, installAttemptID);
}

bool isMarketplaceAddAnswer(const VadedJSONValue& answer) {
  const auto* alreadyAdded = answer.find("alreadyAdded");
  const auto* installedRoot = answer.findString("installedRoot");
  const auto* name = answer.findString("marketplaceName");
  return alreadyAdded && alreadyAdded->ifBool() && installedRoot && installedRoot->starts_with('/') && name &&
         !name->empty();
}

}  // namespace

boost::asio::awaitable<AgentExtensionSettingsResult<VadedJSONValue>> AgentExtensionSettingsHandle::sendPluginRequest(
    AgentRuntimeMethod method, VadedJSONValue params, foundation::Clock::Duration timeout) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  co_return asSettingsResult(
      co_await sendRuntimeRequest(*target, method, std::move(params), clock_->continuousNow() + timeout));
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginCatalog>> AgentExtensionSettingsHandle::loadPluginCatalog(
    bool forceRefetch) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (!skillsWorkspaceURL_) co_return std::unexpected(AgentExtensionSettingsFailure::workspaceUnavailable());
  VadedJSONValue params(VadedJSONObject{{"cwds", VadedJSONArray{VadedJSONValue(skillsWorkspaceURL_->string())}},
                                        {"forceRefetch", forceRefetch},
                                        {"marketplaceKinds", nullptr}});
  auto answer = asSettingsResult(co_await sendRuntimeRequest(*target, AgentRuntimeMethod::pluginList, std::move(params),
                                                             clock_->continuousNow() + kPluginReadTimeout));
  if (!answer) co_return std::unexpected(std::move(answer).error());
  co_return parsePluginListResponse(*answer);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginDetail>> AgentExtensionSettingsHandle::readPlugin(
    AgentPluginSummary plugin) {
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::pluginRead, pluginIdentity(plugin, std::nullopt),
                                           kPluginReadTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  co_return parsePluginReadResponse(*answer, plugin);
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginInstallResult>> AgentExtensionSettingsHandle::installPlugin(
    AgentPluginSummary plugin) {
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::pluginInstall,
                                           pluginIdentity(plugin, foundation::Uuid::random().text()),
                                           kPluginChangeTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  co_return parsePluginInstallResponse(*answer);
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::uninstallPlugin(
    AgentPluginSummary plugin) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (plugin.pluginID.empty()) co_return std::unexpected(refusedPluginRequest(AgentRuntimeMethod::pluginUninstall));
  VadedJSONValue params(VadedJSONObject{{"pluginId", plugin.pluginID}});
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::pluginUninstall, std::move(params), kPluginChangeTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  if (!answer->ifObject()) co_return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("pluginUninstall"));
  co_return AgentExtensionSettingsResult<void>{};
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::addMarketplace(
    std::string source, std::optional<std::string> refName, std::vector<std::string> sparsePaths) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (source.empty()) co_return std::unexpected(refusedPluginRequest(AgentRuntimeMethod::marketplaceAdd));
  VadedJSONValue paths;
  if (!sparsePaths.empty()) paths = VadedJSONValue(VadedJSONArray(sparsePaths.begin(), sparsePaths.end()));
  VadedJSONValue params(VadedJSONObject{{"source", source},
                                        {"refName", refName ? VadedJSONValue(*refName) : VadedJSONValue()},
                                        {"sparsePaths", std::move(paths)}});
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::marketplaceAdd, std::move(params), kPluginChangeTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  if (!isMarketplaceAddAnswer(*answer)) co_return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("marketplaceAdd"));
  co_return AgentExtensionSettingsResult<void>{};
}

boost::asio::awaitable<AgentExtensionSettingsResult<AgentPluginMarketplaceUpgradeResult>>
AgentExtensionSettingsHandle::upgradeMarketplaces() {
  VadedJSONValue params(VadedJSONObject{{"marketplaceName", nullptr}});
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::marketplaceUpgrade, std::move(params), kPluginChangeTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  co_return parseMarketplaceUpgradeResponse(*answer);
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::removeMarketplace(
    AgentPluginMarketplace marketplace) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  if (marketplace.name.empty()) co_return std::unexpected(refusedPluginRequest(AgentRuntimeMethod::marketplaceRemove));
  VadedJSONValue params(VadedJSONObject{{"marketplaceName", marketplace.name}});
  auto answer = co_await sendPluginRequest(AgentRuntimeMethod::marketplaceRemove, std::move(params), kPluginChangeTimeout);
  if (!answer) co_return std::unexpected(std::move(answer).error());
  const auto* removed = answer->findString("marketplaceName");
  if (!removed || *removed != marketplace.name) {
    co_return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("marketplaceRemove"));
  }
  co_return AgentExtensionSettingsResult<void>{};
}

}  // namespace wayfern
