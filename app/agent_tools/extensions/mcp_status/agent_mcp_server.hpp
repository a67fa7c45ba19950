#pragma once
// What the agent runtime reports of one MCP server in a status list page: its tools, resources,
// resource templates and authentication status. The parse takes the whole entry or refuses it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

namespace wayfern {

struct AgentMcpServerInformation {
  std::string name;
  std::optional<std::string> title;
  std::string version;
  std::optional<std::string> description;
  std::optional<std::string> websiteURL;
  friend bool operator==(const AgentMcpServerInformation&, const AgentMcpServerInformation&) = default;
};

struct AgentMcpTool {
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  friend bool operator==(const AgentMcpTool&, const AgentMcpTool&) = default;
};

struct AgentMcpResource {
  std::string uri;
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> mimeType;
  std::optional<std::int64_t> size;  // bytes; only from a JSON integer
  friend bool operator==(const AgentMcpResource&, const AgentMcpResource&) = default;
};

struct AgentMcpResourceTemplate {
  std::string uriTemplate;
  std::string name;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> mimeType;
  friend bool operator==(const AgentMcpResourceTemplate&, const AgentMcpResourceTemplate&) = default;
};

// "unsupported", "notLoggedIn", "bearerToken", "oAuth", or any other text as received.
struct AgentMcpAuthenticationStatus {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, unsupported, notLoggedIn, bearerToken, oAuth, unknown);
  Kind kind = Kind::unknown;
  std::string unknownText;  // the text of `unknown` only
  friend bool operator==(const AgentMcpAuthenticationStatus&, const AgentMcpAuthenticationStatus&) = default;
};

struct AgentMcpServer {
  std::string name;
  std::optional<std::string> pluginID;
  std::optional<AgentMcpServerInformation> information;
  std::vector<AgentMcpTool> tools;  // by name, in code-point order of the composed names
  std::vector<AgentMcpResource> resources;
  std::vector<AgentMcpResourceTemplate> resourceTemplates;
  AgentMcpAuthenticationStatus authentication;

  // One element of an "mcpServerStatus/list" page's "data"; refused as responseInvalid
  // "mcpServerStatusList".
  static std::expected<AgentMcpServer, AgentExtensionSettingsFailure> parse(const VadedJSONValue& element);
  friend bool operator==(const AgentMcpServer&, const AgentMcpServer&) = default;
};

}  // namespace wayfern
