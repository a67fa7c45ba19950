#include "app/conversation/desktop_services/oauth/macos_agent_oauth_authorization_opener.hpp"

#include "app/conversation/desktop_services/url_opening/default_handler_launch.hpp"

namespace wayfern {

std::expected<void, AgentOAuthAuthorizationOpenFailure> MacOSAgentOAuthAuthorizationOpener::openAuthorizationURL(
    const std::string& serverName, const std::string& authorizationURL) {
  const auto checked = validateOAuthAuthorizationURL(serverName, authorizationURL);
  if (!checked) return std::unexpected(checked.error());
  if (!launchDefaultHandler(*checked)) return std::unexpected(AgentOAuthAuthorizationOpenFailure::systemOpenRejected);
  return {};
}

}  // namespace wayfern
