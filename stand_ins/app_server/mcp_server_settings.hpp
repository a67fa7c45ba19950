#pragma once
// The MCP servers a launch configures with "-c mcp_servers.<name>.<key>=<value>" overrides: the program,
// its arguments and working folder, the variables of ours it inherits ("env_vars") and those it is given
// ("env.<NAME>"), and how long it may take to initialize and to answer a call. Values are read as JSON
// (the launch writes them so); other keys are accepted and unused.
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "stand_ins/app_server/invocation.hpp"

namespace stand_in {

struct McpServerSettings {
  std::string name;
  std::string command;
  std::vector<std::string> arguments;
  std::string workingDirectory;          // empty: ours
  std::vector<std::string> passedNames;  // taken from our environment when we have them
  std::map<std::string, std::string> environment;
  std::chrono::seconds startupTimeout{10};  // "startup_timeout_sec"
  std::chrono::seconds toolTimeout{60};     // "tool_timeout_sec"
  friend bool operator==(const McpServerSettings&, const McpServerSettings&) = default;
};

struct McpServerSettingsRead {
  std::vector<McpServerSettings> servers;  // by name; only those with a command
  std::vector<std::string> problems;       // one line per override that could not be read
};

McpServerSettingsRead mcpServerSettings(const std::vector<std::string>& arguments);

// Exactly the server's environment: the passed names we have, then its own entries (which win).
std::vector<std::string> mcpServerEnvironment(const McpServerSettings& server, const Environment& ours);

}  // namespace stand_in
