#pragma once
// The editable form of one MCP server's configuration as the editor shows it: a handful of texts and
// switches, plus the configuration it was made from, so that every setting the form does not show
// survives an edit. A plain value; every member function is pure.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

enum class SettingsMcpTransport { https, stdio };

// "https", "stdio".
std::string_view textValue(SettingsMcpTransport transport);
// Every case, in declaration order.
const std::vector<SettingsMcpTransport>& allSettingsMcpTransports();

struct SettingsMcpConfigurationDraft {
  foundation::Uuid id;                                         // new for every draft; names the editor sheet
  std::optional<std::string> originalName;                     // present: a save updates that server
  std::optional<AgentMcpConfiguration> originalConfiguration;  // kept whole
  std::string name;
  SettingsMcpTransport transport = SettingsMcpTransport::https;
  // https only: the URL as typed and the authentication.
  std::string url;
  AgentMcpAuthenticationMode authentication = AgentMcpAuthenticationMode::none;
  // stdio only: the program, its arguments one per line, and the working directory (empty for none).
  std::string command;
  std::string arguments;
  std::string workingDirectory;
  bool enabled = true;
  bool required = false;

  // A blank draft for a new server, or one showing `configuration`.
  static SettingsMcpConfigurationDraft make(const std::optional<AgentMcpConfiguration>& configuration = std::nullopt);

  // Whether Save may be enabled: the name and the transport's address (URL or command) are typed.
  bool canSave() const;
  // "operation_mode", "transport", "auth_mode", "enabled" and "required".
  std::map<std::string, std::string> telemetryAttributes() const;
  // The configuration to write by `transport`; none when the draft cannot become one. Everything
  // else about it is the extension settings handle's to validate.
  std::optional<AgentMcpConfiguration> makeConfiguration() const;
  std::optional<AgentMcpConfiguration> makeHTTPSConfiguration() const;
  std::optional<AgentMcpConfiguration> makeStdioConfiguration() const;

  friend bool operator==(const SettingsMcpConfigurationDraft&, const SettingsMcpConfigurationDraft&) = default;
};

// The arguments text split at every line feed, empty pieces kept; an empty text gives no arguments.
std::vector<std::string> settingsMcpArgumentsFromText(std::string_view text);

}  // namespace wayfern
