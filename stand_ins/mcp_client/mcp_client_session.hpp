#pragma once
// The agent runtime's side of one MCP server process: the server started on pipes, lines written to its
// standard input, lines read from its standard output with a deadline, its end awaited with a deadline.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.hpp"

namespace mcp_client {

class McpClientSession {
 public:
  // Nothing when the server cannot be started (the reason is printed).
  static std::optional<McpClientSession> start(const std::string& server, const std::vector<std::string>& arguments);

  bool sendLine(const std::string& line);
  // The next line of the server's output; nothing at its end or when the deadline passes.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  void closeInput();
  // "exit <status>" or "signal <number>"; nothing when the server outlives the deadline (it is killed).
  std::optional<std::string> waitForEnd(std::chrono::milliseconds timeout);
  bool hasEnded() const { return ended_; }
  // Everything the server wrote on standard error; call it once the server has ended.
  std::string standardErrorText();

 private:
  explicit McpClientSession(platform::ChildProcess child) : child_(std::move(child)) {}

  platform::ChildProcess child_;
  std::string output_;
  bool outputEnded_ = false;
  bool ended_ = false;
};

}  // namespace mcp_client
