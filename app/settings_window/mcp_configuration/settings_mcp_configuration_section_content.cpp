#include "app/settings_window/mcp_configuration/settings_mcp_configuration_section_content.hpp"

#include <algorithm>

#include "app/settings_window/mcp_configuration/settings_mcp_configuration_model.hpp"

namespace wayfern {

SettingsMcpConfigurationSectionSources SettingsMcpConfigurationSectionSources::of(
    const SettingsMcpConfigurationModel& model, const AgentExtensionSettingsHandle& handle) {
  return {.snapshot = model.snapshot(),
          .isLoading = model.isLoading(),
          .isMutating = model.isMutating(),
          .failureCode = model.failureCode(),
          .isReloadingMcp = handle.isReloadingMcp(),
          .mcpListLoading = handle.mcpListLoading(),
          .hasMcpListFailure = handle.mcpListFailure().has_value(),
          .mcpServers = handle.mcpServers(),
          .mcpStartupStatuses = handle.mcpStartupStatuses()};
}

bool settingsMcpServerIsEnabled(const AgentMcpConfiguredServer& server) {
  // What a draft made from the configuration would show, without making one.
  if (!server.editableConfiguration) return true;
  return std::visit([](const auto& transport) { return transport.shared.enabled; },
                    server.editableConfiguration->transport);
}

std::string settingsMcpTransportSummary(const AgentMcpConfiguration& configuration) {
  if (const auto* https = std::get_if<AgentMcpHTTPSConfiguration>(&configuration.transport)) return https->url;
  const auto& stdio = std::get<AgentMcpStdioConfiguration>(configuration.transport);
  std::string summary = stdio.command;
  for (const auto& argument : stdio.arguments) summary += " " + argument;
  return summary;
}

std::string_view settingsMcpConfiguredServerStatusKey(const AgentMcpConfiguredServer& server,
                                                      const std::map<std::string, AgentMcpStartupStatus>& statuses) {
  using Kind = AgentMcpStartupStatus::Kind;
  if (server.isEditable() && !settingsMcpServerIsEnabled(server)) return "settings.extensions.mcp.disabled";
  const auto status = statuses.find(server.name);
  const auto kind = status == statuses.end() ? Kind::unknown : status->second.kind;
  switch (kind) {
    case Kind::starting:
      return "settings.extensions.mcp.starting";
    case Kind::failed:
      return "settings.extensions.mcp.failed";
    case Kind::cancelled:
      return "settings.extensions.mcp.cancelled";
    case Kind::ready:
    case Kind::unknown:
      break;
  }
  return "settings.extensions.mcp.unknown";
}

SettingsMcpConfigurationSectionContent SettingsMcpConfigurationSectionContent::make(
    const SettingsMcpConfigurationSectionSources& sources) {
  SettingsMcpConfigurationSectionContent content;
  content.restartEnabled = !sources.isReloadingMcp && !sources.isMutating;
  content.addEnabled = sources.snapshot && !sources.isMutating;
  if (sources.hasMcpListFailure) content.listFailureRow = SettingsMcpFailureRow{!sources.mcpListLoading};

  const auto runtimeServer = [&](const std::string& name) -> std::optional<AgentMcpServer> {
    const auto found = std::ranges::find(sources.mcpServers, name, &AgentMcpServer::name);
    return found == sources.mcpServers.end() ? std::nullopt : std::optional(*found);
  };
  const std::vector<AgentMcpConfiguredServer> noServers;
  const auto& configured = sources.snapshot ? sources.snapshot->servers : noServers;
  if (!sources.snapshot) {
    content.configured = sources.isLoading ? Configured::loading : Configured::nothing;
  } else if (configured.empty() && sources.mcpServers.empty() && !sources.hasMcpListFailure) {
    content.configured = Configured::emptyLabel;
  } else {
    content.configured = Configured::entries;
    for (const auto& server : configured) {
      SettingsMcpConfiguredServerEntry entry;
      entry.runtimeServer = runtimeServer(server.name);
      if (!entry.runtimeServer)
        entry.statusTextKey = settingsMcpConfiguredServerStatusKey(server, sources.mcpStartupStatuses);
      entry.block = {.server = server,
                     .transportSummary = server.editableConfiguration
                                             ? std::optional(settingsMcpTransportSummary(*server.editableConfiguration))
                                             : std::nullopt,
                     .isEnabled = settingsMcpServerIsEnabled(server),
                     .isDisabled = sources.isMutating};
      content.entries.push_back(std::move(entry));
    }
  }
  for (const auto& server : sources.mcpServers) {
    if (std::ranges::find(configured, server.name, &AgentMcpConfiguredServer::name) == configured.end()) {
      content.runtimeOnlyServers.push_back(server);
    }
  }
  if (sources.failureCode) {
    content.configurationFailureRow = SettingsMcpFailureRow{!sources.isLoading && !sources.isMutating};
  }
  return content;
}

}  // namespace wayfern
