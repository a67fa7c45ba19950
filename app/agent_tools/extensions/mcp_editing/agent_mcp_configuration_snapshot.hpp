#pragma once
// The MCP servers of the runtime's user configuration as one read gave them, and what a confirmed
// change of one server returns.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/agent_tools/extensions/mcp_configuration/agent_mcp_configuration.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"

namespace wayfern {

struct AgentMcpConfigurationSnapshot {
  std::string userConfigFilePath;  // the agent home's "config.toml", standardised
  std::string expectedVersion;     // never empty
  std::vector<AgentMcpConfiguredServer> servers;  // by name, code-point order
  friend bool operator==(const AgentMcpConfigurationSnapshot&, const AgentMcpConfigurationSnapshot&) = default;
};

struct AgentMcpConfigurationEdit {
  struct Remove {
    friend bool operator==(const Remove&, const Remove&) = default;
  };
  std::string serverName;
  std::variant<AgentMcpConfiguration, Remove> value;
  friend bool operator==(const AgentMcpConfigurationEdit&, const AgentMcpConfigurationEdit&) = default;
};

struct AgentMcpConfigurationMutationReceipt {
  FOUNDATION_NAMED_NESTED_ENUM(WriteStatus, effective, overridden);
  std::string name;
  std::string version;
  std::string userConfigFilePath;  // the write answer's "filePath", as received
  WriteStatus writeStatus = WriteStatus::effective;
  std::optional<AgentMcpServer> serverStatus;  // none after a removal
  friend bool operator==(const AgentMcpConfigurationMutationReceipt&, const AgentMcpConfigurationMutationReceipt&) = default;
};

}  // namespace wayfern
