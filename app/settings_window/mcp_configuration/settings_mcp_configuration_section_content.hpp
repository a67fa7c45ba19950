#pragma once
// What the MCP configuration section shows, worked out from the configuration model's and the
// extension settings handle's observed members: the header's button states, the failure rows, the
// configured servers (each either inside the runtime's row of the same name or as a disclosure with a
// status text) and the servers only the runtime reports. Texts are localization keys. Pure.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"

namespace wayfern {

class SettingsMcpConfigurationModel;

// The observed members the section reads.
struct SettingsMcpConfigurationSectionSources {
  std::optional<AgentMcpConfigurationSnapshot> snapshot;
  bool isLoading = false;
  bool isMutating = false;
  std::optional<std::string> failureCode;
  bool isReloadingMcp = false;
  bool mcpListLoading = false;
  bool hasMcpListFailure = false;
  std::vector<AgentMcpServer> mcpServers;
  std::map<std::string, AgentMcpStartupStatus> mcpStartupStatuses;

  static SettingsMcpConfigurationSectionSources of(const SettingsMcpConfigurationModel& model,
                                                   const AgentExtensionSettingsHandle& handle);
};

// The configuration controls of one configured server.
struct SettingsMcpConfigurationBlock {
  AgentMcpConfiguredServer server;
  // The transport summary of an editable server; none for an unsupported one, which has no toggle
  // and no buttons.
  std::optional<std::string> transportSummary;
  bool isEnabled = true;    // what the toggle shows
  bool isDisabled = false;  // the whole block, while a write runs
  friend bool operator==(const SettingsMcpConfigurationBlock&, const SettingsMcpConfigurationBlock&) = default;
};

struct SettingsMcpConfiguredServerEntry {
  // The runtime's server of the same name: the entry is its row, holding the block. Without one the
  // entry is a disclosure labelled with the name and `statusTextKey`.
  std::optional<AgentMcpServer> runtimeServer;
  std::string statusTextKey;
  SettingsMcpConfigurationBlock block;
  friend bool operator==(const SettingsMcpConfiguredServerEntry&, const SettingsMcpConfiguredServerEntry&) = default;
};

struct SettingsMcpFailureRow {
  bool refreshEnabled = true;
  friend bool operator==(const SettingsMcpFailureRow&, const SettingsMcpFailureRow&) = default;
};

struct SettingsMcpConfigurationSectionContent {
  enum class Configured { nothing, emptyLabel, loading, entries };

  bool restartEnabled = true;
  bool addEnabled = false;
  std::optional<SettingsMcpFailureRow> listFailureRow;
  Configured configured = Configured::nothing;
  std::vector<SettingsMcpConfiguredServerEntry> entries;  // of `Configured::entries`, may be empty
  std::vector<AgentMcpServer> runtimeOnlyServers;         // shown enabled, without configuration
  std::optional<SettingsMcpFailureRow> configurationFailureRow;

  static SettingsMcpConfigurationSectionContent make(const SettingsMcpConfigurationSectionSources& sources);
  friend bool operator==(const SettingsMcpConfigurationSectionContent&,
                         const SettingsMcpConfigurationSectionContent&) = default;
};

// An editable server's enabled flag; an unsupported one counts as enabled.
bool settingsMcpServerIsEnabled(const AgentMcpConfiguredServer& server);
// The URL of an https server; the command and its arguments, joined by single blanks, of a stdio one.
std::string settingsMcpTransportSummary(const AgentMcpConfiguration& configuration);
// The status text key of a configured server the runtime does not report.
std::string_view settingsMcpConfiguredServerStatusKey(const AgentMcpConfiguredServer& server,
                                                      const std::map<std::string, AgentMcpStartupStatus>& statuses);

}  // namespace wayfern
