#include "stand_ins/app_server/launch_mcp_servers.hpp"

#include <utility>

namespace stand_in {

LaunchMcpServers::LaunchMcpServers(const Invocation& invocation, InputEventQueue& events, Note note)
    : environment_(invocation.environment), events_(events), note_(std::move(note)) {
  McpServerSettingsRead read = mcpServerSettings(invocation.arguments);
  for (const std::string& problem : read.problems) note_(problem);
  settings_ = std::move(read.servers);
  processes_.resize(settings_.size());
  startFailures_.resize(settings_.size());
  serials_.resize(settings_.size());
  for (std::size_t index = 0; index < settings_.size(); ++index) start(index);
}

void LaunchMcpServers::start(std::size_t index) {
  const McpServerSettings& server = settings_[index];
  serials_[index] = ++started_;
  auto started = McpServerProcess::start(server, environment_, events_, serials_[index]);
  if (!started) note_("MCP server " + server.name + " did not start: " + started.error());
  startFailures_[index] = started ? "" : started.error();
  processes_[index] = started ? std::move(*started) : nullptr;
}

McpServerConnection LaunchMcpServers::connection(std::size_t index) const {
  return {settings_[index].name,
          processes_[index].get(),
          startFailures_[index],
          {settings_[index].startupTimeout, settings_[index].toolTimeout}};
}

std::vector<McpServerConnection> LaunchMcpServers::connections() const {
  std::vector<McpServerConnection> connections;
  for (std::size_t index = 0; index < settings_.size(); ++index) connections.push_back(connection(index));
  return connections;
}

bool LaunchMcpServers::current(const std::string& server, std::uint64_t process) const {
  for (std::size_t index = 0; index < settings_.size(); ++index) {
    if (settings_[index].name == server) return serials_[index] == process;
  }
  return false;
}

void LaunchMcpServers::outputEnded(const std::string& name) {
  for (std::size_t index = 0; index < processes_.size(); ++index) {
    if (processes_[index] && settings_[index].name == name) {
      note_("MCP server " + name + " ended its output; it " + processes_[index]->end());
    }
  }
}

McpServerConnection LaunchMcpServers::restart(const std::string& name) {
  for (std::size_t index = 0; index < settings_.size(); ++index) {
    if (settings_[index].name != name) continue;
    if (processes_[index]) {
      if (!processes_[index]->ended()) note_("MCP server " + name + " " + processes_[index]->end());
      // Kept: a reader it had to leave to a process holding its output still refers to it.
      retired_.push_back(std::move(processes_[index]));
    }
    note_("MCP server " + name + " is started again");
    start(index);
    return connection(index);
  }
  return {name, nullptr, "it is not configured", {}};
}

void LaunchMcpServers::endAll() {
  for (std::size_t index = 0; index < processes_.size(); ++index) {
    if (processes_[index]) note_("MCP server " + settings_[index].name + " " + processes_[index]->end());
  }
}

}  // namespace stand_in
