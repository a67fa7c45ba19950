#pragma once
// Opens a checked OAuth authorisation address of an MCP server with the desktop's default browser;
// nothing is awaited and nothing is kept between calls. Main thread.
#include "app/agent_tools/extensions/agent_oauth_authorization_opening.hpp"

namespace wayfern {

class MacOSAgentOAuthAuthorizationOpener final : public AgentOAuthAuthorizationOpening {
 public:
  std::expected<void, AgentOAuthAuthorizationOpenFailure> openAuthorizationURL(
      const std::string& serverName, const std::string& authorizationURL) override;
};

}  // namespace wayfern
