#pragma once
// Why an MCP server configuration, or the configuration layer it is read from, is not accepted.
#include <string>

#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentMcpConfigurationValidationFailure,
  invalidName,
  hostOwnedServerName,
  invalidURL,
  invalidTimeout,
  invalidToolName,
  invalidScope,
  invalidCommand,
  invalidArgument,
  invalidEnvironment,
  invalidWorkingDirectory,
  invalidHeader,
  invalidOAuth,
  unexpectedConfigFile,   // the layer read names another file than the user's
  userLayerUnavailable    // the layer read has no user layer
);

// "mcpConfiguration" and the case name with a capital first letter: "mcpConfigurationInvalidName".
std::string code(AgentMcpConfigurationValidationFailure failure);

}  // namespace wayfern
