// The rules a configuration meets before the editor writes it; the first failing check is reported.
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include <cmath>
#include <set>

#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern {

namespace {

using McpValidationFailure = AgentMcpConfigurationValidationFailure;
using McpValidationChecked = std::expected<void, McpValidationFailure>;

bool isIdentifierCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '_' || character == '-';
}

bool followsIdentifierRule(std::string_view text, std::size_t maximumBytes) {
  if (text.empty() || text.size() > maximumBytes) return false;
  for (const char character : text) {
    if (!isIdentifierCharacter(character)) return false;
  }
  return true;
}

bool followsPlainTextRule(std::string_view text) {
  return !text.empty() && text.size() <= 4096 && foundation::text::isValidUTF8(text) &&
         !foundation::text::containsControlOrFormat(text);
}

bool followsListRule(const std::optional<std::vector<std::string>>& list) {
  if (!list) return true;
  std::set<std::string_view> seen;
  for (const auto& element : *list) {
    if (!followsPlainTextRule(element) || !seen.insert(element).second) return false;
  }
  return true;
}

bool followsMapRule(const std::optional<AgentMcpTextMap>& map) {
  if (!map) return true;
  for (const auto& [key, value] : *map) {
    if (!followsPlainTextRule(key) || !followsPlainTextRule(value)) return false;
  }
  return true;
}

bool followsOptionalPlainTextRule(const std::optional<std::string>& text) { return !text || followsPlainTextRule(*text); }

bool followsTimeoutRule(const std::optional<double>& seconds) {
  return !seconds || (std::isfinite(*seconds) && *seconds > 0);
}

bool followsURLRule(std::string_view text) {
  const auto url = boost::urls::parse_uri(text);
  if (!url) return false;
  return foundation::text::lowercased(url->scheme()) == "https" && url->has_authority() &&
         !url->host().empty() && !url->has_userinfo() && !url->has_fragment();
}

McpValidationChecked checkTimeoutsAndTools(const AgentMcpParsedShared& shared) {
  if (!followsTimeoutRule(shared.startupTimeoutSeconds) || !followsTimeoutRule(shared.toolTimeoutSeconds)) {
    return std::unexpected(McpValidationFailure::invalidTimeout);
  }
  if (!followsListRule(shared.enabledTools) || !followsListRule(shared.disabledTools)) {
    return std::unexpected(McpValidationFailure::invalidToolName);
  }
  if (!followsListRule(shared.oauthScopes)) return std::unexpected(McpValidationFailure::invalidScope);
  for (const auto& [toolName, ignored] : shared.tools) {
    if (!followsPlainTextRule(toolName)) return std::unexpected(McpValidationFailure::invalidToolName);
  }
  return {};
}

McpValidationChecked validateHTTPS(const AgentMcpHTTPSConfiguration& configuration) {
  if (auto name = AgentMcpConfiguration::validateServerName(configuration.name); !name) return name;
  if (!followsURLRule(configuration.url)) return std::unexpected(McpValidationFailure::invalidURL);
  if (auto shared = checkTimeoutsAndTools(configuration.shared); !shared) return shared;
  if (configuration.bearerTokenEnvironmentVariable &&
      !followsIdentifierRule(*configuration.bearerTokenEnvironmentVariable, 256)) {
    return std::unexpected(McpValidationFailure::invalidEnvironment);
  }
  if (!followsMapRule(configuration.httpHeaders) || !followsMapRule(configuration.environmentHTTPHeaders)) {
    return std::unexpected(McpValidationFailure::invalidHeader);
  }
  if (!followsOptionalPlainTextRule(configuration.oauthClientID) ||
      !followsOptionalPlainTextRule(configuration.oauthResource)) {
    return std::unexpected(McpValidationFailure::invalidOAuth);
  }
  if (!followsOptionalPlainTextRule(configuration.shared.environmentID)) {
    return std::unexpected(McpValidationFailure::invalidEnvironment);
  }
  return {};
}

McpValidationChecked validateStdio(const AgentMcpStdioConfiguration& configuration) {
  if (auto name = AgentMcpConfiguration::validateServerName(configuration.name); !name) return name;
  if (!followsPlainTextRule(configuration.command)) return std::unexpected(McpValidationFailure::invalidCommand);
  for (const auto& argument : configuration.arguments) {
    if (!followsPlainTextRule(argument)) return std::unexpected(McpValidationFailure::invalidArgument);
  }
  if (!followsMapRule(configuration.environment)) return std::unexpected(McpValidationFailure::invalidEnvironment);
  for (const auto& variable : configuration.inheritedEnvironment) {
    if (!followsIdentifierRule(variable.name, 256)) return std::unexpected(McpValidationFailure::invalidEnvironment);
  }
  if (!followsOptionalPlainTextRule(configuration.workingDirectory)) {
    return std::unexpected(McpValidationFailure::invalidWorkingDirectory);
  }
  if (!followsOptionalPlainTextRule(configuration.shared.environmentID)) {
    return std::unexpected(McpValidationFailure::invalidEnvironment);
  }
  return checkTimeoutsAndTools(configuration.shared);
}

}  // namespace

McpValidationChecked AgentMcpConfiguration::validateServerName(std::string_view name) {
  if (!followsIdentifierRule(name, 64)) return std::unexpected(McpValidationFailure::invalidName);
  if (name == hostOwnedMcpServerName) return std::unexpected(McpValidationFailure::hostOwnedServerName);
  return {};
}

McpValidationChecked AgentMcpConfiguration::validate(const AgentMcpConfiguration& configuration) {
  if (const auto* https = std::get_if<AgentMcpHTTPSConfiguration>(&configuration.transport)) return validateHTTPS(*https);
  return validateStdio(std::get<AgentMcpStdioConfiguration>(configuration.transport));
}

}  // namespace wayfern
