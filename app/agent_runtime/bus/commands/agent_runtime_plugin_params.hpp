#pragma once
// The params of "plugin/read" and "plugin/install": one plugin of one marketplace, named either by a
// local marketplace's absolute path or by a remote marketplace's name. Both builders give exactly
// {"pluginName", "marketplacePath", "remoteMarketplaceName"} (the unused one null) and, for an install,
// "installAttemptId"; nothing a caller added reaches the runtime.
#include <expected>
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_method.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"

namespace wayfern {

inline constexpr std::size_t maximumPluginNameCharacters = 256;
inline constexpr std::size_t maximumMarketplaceCharacters = 4'096;

// The page's params for `method` (pluginRead or pluginInstall), checked and rebuilt; every broken rule
// fails with invalidPayload(method, invalidResourceName). Lengths count user-perceived characters.
std::expected<VadedJSONValue, AgentRuntimeBusFailure> pluginInstallParams(const VadedJSONValue& params,
                                                                          AgentRuntimeMethod method);

// The same params from a plugin the extensions backend already knows: a local marketplace's path
// when it has one, else the marketplace's name; the install attempt when one is given. Never fails.
VadedJSONValue pluginInstallIdentityFields(const std::string& pluginName, const std::string& marketplaceName,
                                           const std::optional<std::string>& marketplacePath,
                                           const std::optional<std::string>& installAttemptID);

}  // namespace wayfern
