#pragma once
// The MCP servers the launch's overrides configure, each started as a process when the program starts
// serving, started again when asked (the runtime's reload), until the program ends them as it exits.
#include <cstdint>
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
  LaunchMcpServers(const Invocation& invocation, InputEventQueue& events, Note note);

  // Each server as the engine reaches it: its process, or why it did not start.
  std::vector<McpServerConnection> connections() const;
  // Whether an event of `server`'s process `process` is of its current one: a server started again
  // still has the last lines and the end of the one before in the queue.
  bool current(const std::string& server, std::uint64_t process) const;
  // Ends the server whose output ended (it has gone, or will not answer again), so that it is reaped
  // now rather than kept until the program exits; tells `note` how it ended.
  void outputEnded(const std::string& name);
  // Starts the server again, its process before ended first: its new process, or why it did not start.
  McpServerConnection restart(const std::string& name);
  // Ends every started server, telling `note` how each ended.
  void endAll();

 private:
  McpServerConnection connection(std::size_t index) const;
  void start(std::size_t index);

  Environment environment_;
  InputEventQueue& events_;
  Note note_;
  std::vector<McpServerSettings> settings_;
  std::vector<std::unique_ptr<McpServerProcess>> processes_;  // none where it did not start
  std::vector<std::string> startFailures_;
  std::vector<std::uint64_t> serials_;  // of each server's current process
  std::vector<std::unique_ptr<McpServerProcess>> retired_;  // processes started again, ended
  std::uint64_t started_ = 0;
};

}  // namespace stand_in
