#include "app/settings_window/plugins/settings_plugin_row_presentation.hpp"

#include "app/settings_window/plugins/settings_plugin_install_block_text.hpp"
#include "app/settings_window/style/settings_string_table.hpp"

namespace wayfern {

std::string pluginMetadataLine(const AgentPluginSummary& plugin) {
  std::string line = plugin.marketplaceName;
  const auto add = [&line](const std::optional<std::string>& part) {
    if (part) line.append(" \u00B7 ").append(*part);
  };
  add(plugin.category);
  add(plugin.developerName);
  add(plugin.localVersion ? plugin.localVersion : plugin.version);
  return line;
}

SettingsPluginRowPresentation SettingsPluginRowPresentation::make(const AgentPluginSummary& plugin,
                                                                  const SettingsPluginRowState& state,
                                                                  WayfernLanguage language) {
  SettingsPluginRowPresentation row;
  row.title = plugin.displayTitle();
  row.featured = state.featured;
  row.shortDescription = plugin.shortDescription;
  row.metadataLine = pluginMetadataLine(plugin);
  std::optional<AgentPluginInstallBlockReason> blockReason;
  if (!plugin.installed) {
    const auto installability = plugin.installBlockReason();
    if (installability.kind == AgentPluginInstallability::Kind::blocked && installability.reason) {
      blockReason = installability.reason;
    }
  }
  if (blockReason) {
    row.notice = Notice::blockReason;
    row.noticeText = settingsPluginInstallBlockText(*blockReason, language);
  } else if (!plugin.installed && plugin.authenticationPolicy == AgentPluginAuthenticationPolicy::onInstall) {
    row.notice = Notice::authenticationOnInstall;
    row.noticeText = settingsText(kSettingsExtensionsPluginsAuthenticationOnInstall, language);
  }
  row.installControl = plugin.installed ? InstallControl::installedLabel : InstallControl::installButton;
  row.installShowsProgress = !plugin.installed && state.pending;
  row.canInstall = !blockReason && !plugin.installed && !state.pending && !state.outcomeUnknown;
  row.detailsEnabled = !state.pending;
  return row;
}

}  // namespace wayfern
