#pragma once
// One entry of the "mcp_servers" table of the agent runtime's user configuration layer, as the MCP
// editor holds it: read only when every key is known and valid (anything else is left untouched as
// unsupported), validated before it is written, and written back as the exact JSON object.
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/failures/agent_mcp_configuration_validation_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

// The browser MCP server the application registers itself; the editor never touches it.
inline constexpr std::string_view hostOwnedMcpServerName = "corvane_talvo_browser";

const std::set<std::string, std::less<>>& sharedMcpServerKeys();
const std::set<std::string, std::less<>>& httpsMcpServerKeys();
const std::set<std::string, std::less<>>& stdioMcpServerKeys();

FOUNDATION_NAMED_ENUM(AgentMcpToolApprovalMode, auto_, prompt, writes, approve);
// "auto", "prompt", "writes", "approve".
std::string_view wireText(AgentMcpToolApprovalMode mode);
std::optional<AgentMcpToolApprovalMode> agentMcpToolApprovalModeFromWireText(std::string_view text);

FOUNDATION_NAMED_ENUM(AgentMcpAuthenticationMode, none, oAuth);

FOUNDATION_NAMED_ENUM(AgentMcpEnvironmentVariableSource, local, remote);

struct AgentMcpEnvironmentVariable {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, inherited, configured);
  Kind kind = Kind::inherited;
  std::string name;
  // Only a configured variable may have one.
  std::optional<AgentMcpEnvironmentVariableSource> source;

  static AgentMcpEnvironmentVariable inherited(std::string name) { return {Kind::inherited, std::move(name), {}}; }
  static AgentMcpEnvironmentVariable configured(std::string name,
                                                std::optional<AgentMcpEnvironmentVariableSource> source = {}) {
    return {Kind::configured, std::move(name), source};
  }
  friend bool operator==(const AgentMcpEnvironmentVariable&, const AgentMcpEnvironmentVariable&) = default;
};

struct AgentMcpToolConfiguration {
  std::optional<AgentMcpToolApprovalMode> approvalMode;
  friend bool operator==(const AgentMcpToolConfiguration&, const AgentMcpToolConfiguration&) = default;
};

using AgentMcpTextMap = std::map<std::string, std::string, std::less<>>;

// The keys both transports share.
struct AgentMcpParsedShared {
  std::optional<std::string> environmentID;
  bool enabled = true;
  bool required = false;
  bool supportsParallelToolCalls = false;
  std::optional<double> startupTimeoutSeconds;
  std::optional<double> toolTimeoutSeconds;
  std::optional<AgentMcpToolApprovalMode> approvalMode;
  std::optional<std::vector<std::string>> enabledTools;  // an empty list is not the same as none
  std::optional<std::vector<std::string>> disabledTools;
  std::optional<std::vector<std::string>> oauthScopes;
  std::map<std::string, AgentMcpToolConfiguration, std::less<>> tools;
  friend bool operator==(const AgentMcpParsedShared&, const AgentMcpParsedShared&) = default;
};

// A server started as a local program.
struct AgentMcpStdioConfiguration {
  std::string name;
  std::string command;
  std::vector<std::string> arguments;
  std::optional<AgentMcpTextMap> environment;
  std::vector<AgentMcpEnvironmentVariable> inheritedEnvironment;
  std::optional<std::string> workingDirectory;
  AgentMcpParsedShared shared;

  VadedJSONValue configValue() const;
  friend bool operator==(const AgentMcpStdioConfiguration&, const AgentMcpStdioConfiguration&) = default;
};

// A server reached over HTTPS. `url` is the absolute text of a URL that parsed.
struct AgentMcpHTTPSConfiguration {
  std::string name;
  std::string url;
  AgentMcpAuthenticationMode authentication = AgentMcpAuthenticationMode::none;
  std::optional<std::string> bearerTokenEnvironmentVariable;
  std::optional<AgentMcpTextMap> httpHeaders;
  std::optional<AgentMcpTextMap> environmentHTTPHeaders;  // header name to environment variable name
  AgentMcpParsedShared shared;
  std::optional<std::string> oauthClientID;
  std::optional<std::string> oauthResource;

  VadedJSONValue configValue() const;
  friend bool operator==(const AgentMcpHTTPSConfiguration&, const AgentMcpHTTPSConfiguration&) = default;
};

struct AgentMcpConfiguration {
  std::variant<AgentMcpHTTPSConfiguration, AgentMcpStdioConfiguration> transport;

  const std::string& name() const;
  VadedJSONValue configValue() const;

  // The entry as the model holds it, already validated; nothing for an entry it cannot hold exactly.
  static std::optional<AgentMcpConfiguration> parse(std::string_view name, const VadedJSONValue& entry);
  // The first failing check, in the order of the transport's rules.
  static std::expected<void, AgentMcpConfigurationValidationFailure> validate(const AgentMcpConfiguration& configuration);
  static std::expected<void, AgentMcpConfigurationValidationFailure> validateServerName(std::string_view name);

  friend bool operator==(const AgentMcpConfiguration&, const AgentMcpConfiguration&) = default;
};

// One entry of the user layer: editable with its configuration, or unsupported (no configuration).
struct AgentMcpConfiguredServer {
  std::string name;
  std::optional<AgentMcpConfiguration> editableConfiguration;

  static AgentMcpConfiguredServer fromEntry(std::string name, const VadedJSONValue& entry);
  bool isEditable() const { return editableConfiguration.has_value(); }
  friend bool operator==(const AgentMcpConfiguredServer&, const AgentMcpConfiguredServer&) = default;
};

}  // namespace wayfern
