#pragma once
// Opening the OAuth authorisation address of an MCP server in the person's browser, for the sign-in the
// extension settings start through the agent runtime, and the checks such an address passes first.
#include <expected>
#include <string>
#include <string_view>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentOAuthAuthorizationOpenFailure,
  invalidURL,           // no server name, or text that is no URL
  unsupportedScheme,    // not https
  missingHost,          // no or an empty host
  embeddedCredentials,  // a user name or password before the host
  systemOpenRejected    // valid, but no browser took it
);

class AgentOAuthAuthorizationOpening {
 public:
  virtual ~AgentOAuthAuthorizationOpening() = default;
  // Main thread; answers at once.
  virtual std::expected<void, AgentOAuthAuthorizationOpenFailure> openAuthorizationURL(
      const std::string& serverName, const std::string& authorizationURL) = 0;
};

// The address as its parsed components write it; the first failing check decides (never
// systemOpenRejected). Pure.
std::expected<std::string, AgentOAuthAuthorizationOpenFailure> validateOAuthAuthorizationURL(
    std::string_view serverName, std::string_view authorizationURL);

}  // namespace wayfern
