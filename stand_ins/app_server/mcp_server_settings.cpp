#include "stand_ins/app_server/mcp_server_settings.hpp"

#include <optional>
#include <string_view>

#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

constexpr std::string_view kPrefix = "mcp_servers.";

std::optional<std::vector<std::string>> textsOf(const foundation::Json& value) {
  const auto* entries = value.ifArray();
  if (entries == nullptr) return std::nullopt;
  std::vector<std::string> texts;
  for (const foundation::Json& entry : *entries) {
    if (entry.ifString() == nullptr) return std::nullopt;
    texts.push_back(*entry.ifString());
  }
  return texts;
}

// Sets the key's member; false when the value has the wrong type for it.
bool apply(McpServerSettings& server, std::string_view key, const foundation::Json& value) {
  const std::string* text = value.ifString();
  if (key == "command" || key == "cwd" || key.starts_with("env.")) {
    if (text == nullptr) return false;
    if (key == "command")
      server.command = *text;
    else if (key == "cwd")
      server.workingDirectory = *text;
    else
      server.environment.insert_or_assign(std::string(key.substr(4)), *text);
    return true;
  }
  if (key == "startup_timeout_sec" || key == "tool_timeout_sec") {
    const std::int64_t* seconds = value.ifInteger();
    if (seconds == nullptr || *seconds <= 0) return false;
    (key == "startup_timeout_sec" ? server.startupTimeout : server.toolTimeout) = std::chrono::seconds(*seconds);
    return true;
  }
  if (key == "args" || key == "env_vars") {
    auto texts = textsOf(value);
    if (!texts) return false;
    (key == "args" ? server.arguments : server.passedNames) = std::move(*texts);
  }
  return true;
}

}  // namespace

McpServerSettingsRead mcpServerSettings(const std::vector<std::string>& arguments) {
  std::map<std::string, McpServerSettings> byName;
  McpServerSettingsRead read;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    const std::string_view override = arguments[index];
    if (arguments[index - 1] != "-c" || !override.starts_with(kPrefix)) continue;
    const std::size_t equals = override.find('=');
    const std::string_view path = override.substr(kPrefix.size(), equals - kPrefix.size());
    const std::size_t dot = path.find('.');
    if (equals == std::string_view::npos || dot == std::string_view::npos || dot == 0) {
      read.problems.push_back("ignored the override " + std::string(override) + ": no server and key");
      continue;
    }
    const auto value = foundation::readJson(override.substr(equals + 1));
    McpServerSettings& server = byName[std::string(path.substr(0, dot))];
    server.name = path.substr(0, dot);
    if (!value || !apply(server, path.substr(dot + 1), *value)) {
      read.problems.push_back("ignored the override " + std::string(override) + ": its value is not of its key's type");
    }
  }
  for (auto& [name, server] : byName) {
    if (server.command.empty()) {
      read.problems.push_back("the MCP server " + name + " has no command and is not started");
      continue;
    }
    read.servers.push_back(std::move(server));
  }
  return read;
}

std::vector<std::string> mcpServerEnvironment(const McpServerSettings& server, const Environment& ours) {
  Environment chosen;
  for (const std::string& name : server.passedNames) {
    if (const auto found = ours.find(name); found != ours.end()) chosen.insert_or_assign(name, found->second);
  }
  for (const auto& [name, value] : server.environment) chosen.insert_or_assign(name, value);
  std::vector<std::string> entries;
  for (const auto& [name, value] : chosen) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace stand_in
