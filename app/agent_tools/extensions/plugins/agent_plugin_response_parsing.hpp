#pragma once
// The answers of "plugin/list", "plugin/read", "plugin/install" and "marketplace/upgrade" as catalog
// values, or responseInvalid with the answer's operation ("pluginList", "pluginRead", "pluginInstall",
// "marketplaceUpgrade"). Each value is read under one of four rules: required (absent, null or another
// kind is invalid), optional (absent or null is none, another kind invalid), lenient (anything but the
// expected kind is none) and defaulted (anything but the expected kind is the default).
#include <expected>
#include <string_view>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"

namespace wayfern {

template <class T>
using AgentPluginParsed = std::expected<T, AgentExtensionSettingsFailure>;

// Marketplaces by name and each marketplace's plugins by display title, both in code-point order of the
// composed texts; names and plugin identities unique.
AgentPluginParsed<AgentPluginCatalog> parsePluginListResponse(const VadedJSONValue& answer);
// `requested` is the summary the person chose; the answer must be about the same plugin.
AgentPluginParsed<AgentPluginDetail> parsePluginReadResponse(const VadedJSONValue& answer,
                                                             const AgentPluginSummary& requested);
AgentPluginParsed<AgentPluginInstallResult> parsePluginInstallResponse(const VadedJSONValue& answer);
AgentPluginParsed<AgentPluginMarketplaceUpgradeResult> parseMarketplaceUpgradeResponse(const VadedJSONValue& answer);

AgentPluginInstallPolicy parseInstallPolicy(std::string_view text);
AgentPluginInstallPolicySource parseInstallPolicySource(std::string_view text);
AgentPluginAvailability parseAvailability(std::string_view text);
std::optional<AgentPluginDisabledReason> parseDisabledReason(std::string_view text);
std::optional<AgentPluginAuthenticationPolicy> parseAuthenticationPolicy(std::string_view text);

}  // namespace wayfern
