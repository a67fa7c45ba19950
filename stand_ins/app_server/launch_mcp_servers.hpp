#pragma once
// The MCP servers the launch's overrides configure, each started as a process when the program starts
// serving, until the program ends them as it exits.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stand_ins/app_server/input_events.hpp"
#include "stand_ins/app_server/invocation.hpp"
#include "stand_ins/app_server/mcp_relay.hpp"
#include "stand_ins/app_server/mcp_server_process.hpp"
#include "stand_ins/app_server/mcp_server_settings.hpp"

namespace stand_in {

class LaunchMcpServers {
 public:
  using Note = std::function<void(std::string_view)>;

  // Their lines go to `events`; what could not be read or started is told to `note`.
  LaunchMcpServers(const Invocation& invocation, InputEventQueue& events, const Note& note);

  // Each server as the engine reaches it: its process, or why it did not start.
  std::vector<McpServerConnection> connections() const;
  // Ends the server whose output ended (it has gone, or will not answer again), so that it is reaped
  // now rather than kept until the program exits; tells `note` how it ended.
  void outputEnded(const std::string& name, const Note& note);
  // Ends every started server, telling `note` how each ended.
  void endAll(const Note& note);

 private:
  std::vector<McpServerSettings> settings_;
  std::vector<std::unique_ptr<McpServerProcess>> processes_;  // none where it did not start
  std::vector<std::string> startFailures_;
};

}  // namespace stand_in
