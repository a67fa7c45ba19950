#include "app/agent_runtime/bus/commands/agent_runtime_plugin_params.hpp"

#include "foundation/text/utf8.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

bool isPluginTextWithin(const std::string& text, std::size_t maximumCharacters) {
  return !text.empty() && foundation::text::graphemeCount(text) <= maximumCharacters;
}

}  // namespace

std::expected<VadedJSONValue, AgentRuntimeBusFailure> pluginInstallParams(const VadedJSONValue& params,
                                                                          AgentRuntimeMethod method) {
  const auto invalid = [method] {
    return std::unexpected(
        AgentRuntimeBusFailure::invalidPayload(method, AgentRuntimePayloadFailure::invalidResourceName()));
  };
  const bool isInstall = method == AgentRuntimeMethod::pluginInstall;
  const auto* object = params.ifObject();
  if (object == nullptr || object->size() != (isInstall ? 4u : 3u)) return invalid();

  const auto* pluginName = params.findString("pluginName");
  if (pluginName == nullptr || !isPluginTextWithin(*pluginName, maximumPluginNameCharacters)) return invalid();

  const auto* pathMember = params.find("marketplacePath");
  if (pathMember == nullptr || !(pathMember->isNull() || pathMember->ifString() != nullptr)) return invalid();
  const auto* path = pathMember->ifString();
  if (path != nullptr && !isPluginTextWithin(*path, maximumMarketplaceCharacters)) return invalid();

  const auto* remoteMember = params.find("remoteMarketplaceName");
  if (remoteMember == nullptr) return invalid();
  if (const auto* remote = remoteMember->ifString()) {
    if (!isPluginTextWithin(*remote, maximumMarketplaceCharacters) || path != nullptr) return invalid();
  } else if (!remoteMember->isNull() || path == nullptr || !path->starts_with('/')) {
    return invalid();
  }

  VadedJSONObject rebuilt{{"pluginName", *pluginName},
                          {"marketplacePath", *pathMember},
                          {"remoteMarketplaceName", *remoteMember}};
  if (isInstall) {
    const auto* attempt = params.findString("installAttemptId");
    if (attempt == nullptr || !foundation::Uuid::parse(*attempt)) return invalid();
    rebuilt.emplace("installAttemptId", *attempt);
  }
  return VadedJSONValue(std::move(rebuilt));
}

VadedJSONValue pluginInstallIdentityFields(const std::string& pluginName, const std::string& marketplaceName,
                                           const std::optional<std::string>& marketplacePath,
                                           const std::optional<std::string>& installAttemptID) {
  VadedJSONObject fields{{"pluginName", pluginName}};
  fields.emplace("marketplacePath", marketplacePath ? VadedJSONValue(*marketplacePath) : VadedJSONValue(nullptr));
  fields.emplace("remoteMarketplaceName", marketplacePath ? VadedJSONValue(nullptr) : VadedJSONValue(marketplaceName));
  if (installAttemptID) fields.emplace("installAttemptId", *installAttemptID);
  return VadedJSONValue(std::move(fields));
}

}  // namespace wayfern
