#pragma once
// One MCP server of the launch as a child process: started with exactly its arguments, working folder
// and environment, its standard input written by the engine, each line of its standard output handed to
// the engine's event queue (then the end of it), and each line of its standard error to the queue for our
// log. It leads a process group of its own. Ending it closes its input, waits a while for it to leave, then sends SIGTERM and at last
// SIGKILL; what it started and left holding its output is killed with its group.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "stand_ins/app_server/input_events.hpp"
#include "stand_ins/app_server/mcp_server_link.hpp"
#include "stand_ins/app_server/mcp_server_settings.hpp"

namespace platform {
class ChildProcess;
}

namespace stand_in {

class McpServerProcess final : public McpServerLink {
 public:
  // Why it could not start, in words for the log and the failed tool calls. Its events carry `process`.
  static std::expected<std::unique_ptr<McpServerProcess>, std::string> start(const McpServerSettings& settings,
                                                                             const Environment& ours,
                                                                             InputEventQueue& events,
                                                                             std::uint64_t process);
  ~McpServerProcess() override;

  bool send(std::string_view line) override;
  // How it ended, in words ("exited with status 0", "ended by signal 9").
  std::string end();
  bool ended() const { return ended_; }

 private:
  McpServerProcess(std::unique_ptr<platform::ChildProcess> child, int input, int output, int errors,
                   std::string name, std::uint64_t process, InputEventQueue& events);

  std::unique_ptr<platform::ChildProcess> child_;
  int input_;
  int output_;
  std::atomic<bool> outputEnded_ = false;
  std::atomic<bool> errorsEnded_ = false;
  std::jthread reader_;
  std::jthread errorReader_;
  bool ended_ = false;
};

}  // namespace stand_in
