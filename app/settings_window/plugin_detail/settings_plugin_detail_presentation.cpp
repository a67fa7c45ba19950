#include "app/settings_window/plugin_detail/settings_plugin_detail_presentation.hpp"

#include "app/settings_window/plugin_management/settings_plugin_management_model.hpp"
#include "app/settings_window/plugin_detail/settings_plugin_detail_contents_presentation.hpp"

namespace wayfern {

namespace {

std::optional<AgentPluginInstallBlockReason> blockReasonOf(const AgentPluginSummary& summary) {
  auto installability = summary.installBlockReason();
  if (installability.kind != AgentPluginInstallability::Kind::blocked) return std::nullopt;
  return installability.reason;
}

}  // namespace

SettingsPluginDetailPresentation SettingsPluginDetailPresentation::make(const SettingsPluginDetailModelState& state) {
  const AgentPluginSummary& summary = state.currentSummary;
  SettingsPluginDetailPresentation sheet;
  sheet.title = summary.displayTitle();

  if (state.detail) {
    sheet.body = Body::contents;
  } else if (state.detailFailureCode && !state.isLoadingDetail) {
    sheet.body = Body::failure;
    sheet.detailFailure = SettingsPluginFailureNotice{kSettingsExtensionsPluginsDetailFailed, *state.detailFailureCode};
  }

  const auto blockReason = blockReasonOf(summary);
  if (blockReason) {
    sheet.installNotice = InstallNotice::blocked;
    sheet.blockReason = blockReason;
  } else if (!summary.installed && summary.authenticationPolicy == AgentPluginAuthenticationPolicy::onInstall) {
    sheet.installNotice = InstallNotice::authenticationOnInstall;
  }
  if (!state.authenticationRequiredAppNames.empty()) {
    sheet.authenticationRequiredNames = settingsPluginJoinedNames(state.authenticationRequiredAppNames);
  }

  for (const auto& server : state.mcpServers) {
    if (server.authentication.kind != AgentMcpAuthenticationStatus::Kind::unsupported)
      sheet.signInServers.push_back(server);
  }

  if (state.installFailureCode) {
    sheet.installFailure =
        SettingsPluginFailureNotice{state.isOutcomeUnknown ? kSettingsExtensionsPluginsInstallOutcomeUnknown
                                                           : kSettingsExtensionsPluginsInstallFailed,
                                    *state.installFailureCode};
  }
  if (state.uninstallFailureCode) {
    sheet.uninstallFailure = SettingsPluginFailureNotice{state.uninstallFailureCode->ends_with("OutcomeUnknown")
                                                             ? kSettingsExtensionsPluginsOperationUnknown
                                                             : kSettingsExtensionsPluginsUninstallFailed,
                                                         *state.uninstallFailureCode};
  }

  if (summary.installed) {
    const bool keptHere = summary.installPolicy.kind == AgentPluginInstallPolicy::Kind::installedByDefault ||
                          summary.pluginID == kSettingsOfficeToolsPluginID;
    if (!keptHere) {
      sheet.action = Action::uninstall;
      sheet.actionEnabled = !state.isPending;
    }
  } else {
    sheet.action = Action::install;
    sheet.actionEnabled = !blockReason && !state.isPending && !state.isOutcomeUnknown && state.detail.has_value();
  }
  return sheet;
}

SettingsPluginDetailModelState settingsPluginDetailModelState(const SettingsPluginManagementModel& model,
                                                              const AgentPluginSummary& plugin) {
  const std::string key = pluginKey(plugin);
  const auto entryAt = [&key](const std::map<std::string, std::string>& codes) -> std::optional<std::string> {
    const auto found = codes.find(key);
    return found == codes.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  SettingsPluginDetailModelState state;
  state.currentSummary = model.currentSummary(plugin);
  state.detail = model.detail();
  state.isLoadingDetail = model.isLoadingDetail();
  state.detailFailureCode = model.detailFailureCode();
  state.isPending = model.pendingPluginIDs().contains(key);
  state.isOutcomeUnknown = model.pluginOutcomeUnknownIDs().contains(key);
  state.installFailureCode = entryAt(model.pluginOperationFailures());
  state.uninstallFailureCode = entryAt(model.pluginUninstallFailures());
  state.authenticationRequiredAppNames = model.authenticationRequiredAppNames(plugin);
  state.mcpServers = model.mcpServers(state.currentSummary);
  for (const auto& server : state.mcpServers) {
    if (model.isAuthenticating(server)) state.authenticatingServerNames.insert(server.name);
  }
  state.oauthCompletions = model.handle().oauthCompletions();
  return state;
}

}  // namespace wayfern
