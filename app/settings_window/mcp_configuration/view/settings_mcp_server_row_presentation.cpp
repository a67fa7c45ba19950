#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"

#include <boost/url/parse.hpp>

namespace wayfern {
namespace {

using StartupKind = AgentMcpStartupStatus::Kind;
using AuthenticationKind = AgentMcpAuthenticationStatus::Kind;

// A missing status counts as ready.
StartupKind rowStartupKind(const AgentMcpServer& server, const SettingsMcpServerRowSources& sources) {
  const auto found = sources.startupStatuses.find(server.name);
  return found == sources.startupStatuses.end() ? StartupKind::ready : found->second.kind;
}

SettingsMcpStatusColour rowStatusColour(const AgentMcpServer& server, bool isEnabled, StartupKind startup) {
  if (!isEnabled) return SettingsMcpStatusColour::secondary;
  switch (startup) {
    case StartupKind::starting: return SettingsMcpStatusColour::orange;
    case StartupKind::failed: return SettingsMcpStatusColour::red;
    case StartupKind::cancelled:
    case StartupKind::unknown: return SettingsMcpStatusColour::secondary;
    case StartupKind::ready: break;
  }
  switch (server.authentication.kind) {
    case AuthenticationKind::unsupported:
    case AuthenticationKind::bearerToken:
    case AuthenticationKind::oAuth: return SettingsMcpStatusColour::green;
    case AuthenticationKind::notLoggedIn: return SettingsMcpStatusColour::orange;
    case AuthenticationKind::unknown: break;
  }
  return SettingsMcpStatusColour::secondary;
}

SettingsText rowStatusText(const AgentMcpServer& server, bool isEnabled, StartupKind startup,
                           const SettingsMcpServerRowSources& sources) {
  if (!isEnabled) return kSettingsExtensionsMcpDisabled;
  switch (startup) {
    case StartupKind::starting: return kSettingsExtensionsMcpStarting;
    case StartupKind::failed: return kSettingsExtensionsMcpFailed;
    case StartupKind::cancelled: return kSettingsExtensionsMcpCancelled;
    case StartupKind::unknown: return kSettingsExtensionsMcpUnknown;
    case StartupKind::ready: break;
  }
  if (sources.awaitingOAuthServerNames.contains(server.name)) return kSettingsExtensionsMcpAwaitingOAuth;
  switch (server.authentication.kind) {
    case AuthenticationKind::unsupported: return kSettingsExtensionsMcpNoSignIn;
    case AuthenticationKind::notLoggedIn: return kSettingsExtensionsMcpSignInRequired;
    case AuthenticationKind::bearerToken: return kSettingsExtensionsMcpTokenConnected;
    case AuthenticationKind::oAuth: return kSettingsExtensionsMcpSignedIn;
    case AuthenticationKind::unknown: break;
  }
  return kSettingsExtensionsMcpUnknown;
}

template <class Entry>
std::string rowListText(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& entry : entries) {
    if (!text.empty()) text += ", ";
    text += entry.title.value_or(entry.name);
    if (entry.description && !entry.description->empty()) text += " \u2014 " + *entry.description;
  }
  return text;
}

}  // namespace

std::string settingsMcpServerDisplayName(const AgentMcpServer& server) {
  if (server.information && server.information->title) return *server.information->title;
  return server.name;
}

std::string settingsMcpListBlockText(const std::vector<AgentMcpTool>& tools) { return rowListText(tools); }

std::string settingsMcpListBlockText(const std::vector<AgentMcpResourceTemplate>& templates) {
  return rowListText(templates);
}

std::string settingsMcpResourceTitle(const AgentMcpResource& resource) { return resource.title.value_or(resource.name); }

std::optional<std::string> settingsMcpOpenableWebsite(std::string_view text) {
  const auto url = boost::urls::parse_absolute_uri(text);
  if (!url) return std::nullopt;
  const auto scheme = url->scheme_id();
  if (scheme != boost::urls::scheme::https && scheme != boost::urls::scheme::http) return std::nullopt;
  if (!url->has_authority() || url->encoded_host().empty() || url->has_userinfo()) return std::nullopt;
  return std::string(url->buffer());
}

SettingsMcpServerRowPresentation SettingsMcpServerRowPresentation::make(const AgentMcpServer& server, bool isEnabled,
                                                                        const SettingsMcpServerRowSources& sources) {
  const StartupKind startup = rowStartupKind(server, sources);
  SettingsMcpServerRowPresentation row;
  row.displayName = settingsMcpServerDisplayName(server);
  row.toolCount = server.tools.size();
  row.statusColour = rowStatusColour(server, isEnabled, startup);
  row.statusText = rowStatusText(server, isEnabled, startup, sources);
  row.showsSignIn = isEnabled && server.authentication.kind == AuthenticationKind::notLoggedIn;
  row.signInEnabled = row.showsSignIn && !sources.pendingOAuthServerNames.contains(server.name) &&
                      !sources.awaitingOAuthServerNames.contains(server.name);
  if (server.information) {
    row.hasInformation = true;
    row.description = server.information->description;
    row.version = server.information->version;
    if (server.information->websiteURL) row.websiteURL = settingsMcpOpenableWebsite(*server.information->websiteURL);
  }
  if (!server.tools.empty()) row.toolList = settingsMcpListBlockText(server.tools);
  if (!server.resourceTemplates.empty()) row.templateList = settingsMcpListBlockText(server.resourceTemplates);
  return row;
}

}  // namespace wayfern
