#include "app/settings_window/plugin_detail/settings_plugin_mcp_sign_in_row_presentation.hpp"

#include "app/settings_window/mcp_configuration/view/settings_mcp_server_row_presentation.hpp"

namespace wayfern {

SettingsPluginMcpSignInRowPresentation SettingsPluginMcpSignInRowPresentation::make(
    const AgentMcpServer& server, bool isAuthenticating,
    const std::map<std::string, AgentMcpOAuthCompletion>& completions) {
  using Kind = AgentMcpAuthenticationStatus::Kind;
  SettingsPluginMcpSignInRowPresentation row;
  row.title = settingsMcpServerDisplayName(server);
  if (isAuthenticating) {
    row.status = Status::signingIn;
    row.statusText = kSettingsExtensionsMcpAwaitingOAuth;
    return row;
  }
  switch (server.authentication.kind) {
    case Kind::unsupported:
      row.status = Status::notSupported;
      break;
    case Kind::notLoggedIn: {
      row.status = Status::notSignedIn;
      const auto completion = completions.find(server.name);
      row.showsFailure = completion != completions.end() && !completion->second.success;
      row.showsAuthenticate = true;
      break;
    }
    case Kind::bearerToken:
      row.status = Status::token;
      row.statusText = kSettingsExtensionsMcpTokenConnected;
      break;
    case Kind::oAuth:
      row.status = Status::signedIn;
      row.statusText = kSettingsExtensionsMcpSignedIn;
      break;
    case Kind::unknown:
      row.status = Status::unrecognised;
      row.statusText = kSettingsExtensionsMcpUnknown;
      break;
  }
  return row;
}

}  // namespace wayfern
