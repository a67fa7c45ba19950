#include "stand_ins/app_server/launch_mcp_servers.hpp"

#include <utility>

namespace stand_in {

LaunchMcpServers::LaunchMcpServers(const Invocation& invocation, InputEventQueue& events, const Note& note) {
  McpServerSettingsRead read = mcpServerSettings(invocation.arguments);
  for (const std::string& problem : read.problems) note(problem);
  settings_ = std::move(read.servers);
  for (const McpServerSettings& server : settings_) {
    auto started = McpServerProcess::start(server, invocation.environment, events);
    if (!started) note("MCP server " + server.name + " did not start: " + started.error());
    startFailures_.push_back(started ? "" : started.error());
    processes_.push_back(started ? std::move(*started) : nullptr);
  }
}

std::vector<McpServerConnection> LaunchMcpServers::connections() const {
  std::vector<McpServerConnection> connections;
  for (std::size_t index = 0; index < settings_.size(); ++index) {
    connections.push_back({settings_[index].name,
                           processes_[index].get(),
                           startFailures_[index],
                           {settings_[index].startupTimeout, settings_[index].toolTimeout}});
  }
  return connections;
}

void LaunchMcpServers::outputEnded(const std::string& name, const Note& note) {
  for (std::size_t index = 0; index < processes_.size(); ++index) {
    if (processes_[index] && settings_[index].name == name) {
      note("MCP server " + name + " ended its output; it " + processes_[index]->end());
    }
  }
}

void LaunchMcpServers::endAll(const Note& note) {
  for (std::size_t index = 0; index < processes_.size(); ++index) {
    if (processes_[index]) note("MCP server " + settings_[index].name + " " + processes_[index]->end());
  }
}

}  // namespace stand_in
