#pragma once
// What the plugin detail sheet shows for one state of the plugin management model: the header's title,
// which detail body (placeholder, failure row or contents), the install and authentication notices, the
// MCP servers that get a sign-in row, the install and uninstall failure notices and the action slot
// beside Cancel. Everything is worked out again from the model at every rendering. Pure.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"
#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"
#include "app/agent_tools/extensions/plugins/agent_plugin_catalog.hpp"
#include "app/settings_window/style/settings_texts.hpp"

namespace wayfern {

// The plugin ID of the office tools plugin, which this sheet never uninstalls.
inline constexpr std::string_view kSettingsOfficeToolsPluginID = "office-tools@office-tools-local";

// What the sheet reads of the plugin management model for the plugin it was opened for.
struct SettingsPluginDetailModelState {
  AgentPluginSummary currentSummary;  // the catalog's entry of the plugin key, else the plugin opened
  std::optional<AgentPluginDetail> detail;
  bool isLoadingDetail = false;
  std::optional<std::string> detailFailureCode;
  bool isPending = false;         // the plugin key is in the pending set
  bool isOutcomeUnknown = false;  // the plugin key is in the outcome-unknown set
  std::optional<std::string> installFailureCode;
  std::optional<std::string> uninstallFailureCode;
  std::vector<std::string> authenticationRequiredAppNames;  // of the plugin opened, in the model's order
  std::vector<AgentMcpServer> mcpServers;                   // of the current summary, in the model's order
  std::set<std::string> authenticatingServerNames;          // pending or awaiting their OAuth callback
  std::map<std::string, AgentMcpOAuthCompletion> oauthCompletions;
  friend bool operator==(const SettingsPluginDetailModelState&, const SettingsPluginDetailModelState&) = default;
};

struct SettingsPluginFailureNotice {
  SettingsText message;
  std::string code;  // shown verbatim under the diagnostics disclosure
  friend bool operator==(const SettingsPluginFailureNotice&, const SettingsPluginFailureNotice&) = default;
};

struct SettingsPluginDetailPresentation {
  enum class Body { placeholder, failure, contents };
  enum class InstallNotice { none, blocked, authenticationOnInstall };
  enum class Action { none, install, uninstall };

  std::string title;
  Body body = Body::placeholder;
  std::optional<SettingsPluginFailureNotice> detailFailure;  // of the failure body
  InstallNotice installNotice = InstallNotice::none;
  std::optional<AgentPluginInstallBlockReason> blockReason;  // of the blocked notice
  // The authentication-required names joined by ", " after the notice's text; none: no notice.
  std::optional<std::string> authenticationRequiredNames;
  std::vector<AgentMcpServer> signInServers;  // none: no sign-in block
  std::optional<SettingsPluginFailureNotice> installFailure;
  std::optional<SettingsPluginFailureNotice> uninstallFailure;
  Action action = Action::none;
  bool actionEnabled = false;

  static SettingsPluginDetailPresentation make(const SettingsPluginDetailModelState& state);
  friend bool operator==(const SettingsPluginDetailPresentation&, const SettingsPluginDetailPresentation&) = default;
};

class SettingsPluginManagementModel;

// The model's state for the sheet of `plugin` (a snapshot taken when the sheet was opened).
SettingsPluginDetailModelState settingsPluginDetailModelState(const SettingsPluginManagementModel& model,
                                                              const AgentPluginSummary& plugin);

}  // namespace wayfern
