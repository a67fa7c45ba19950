#include "stand_ins/mcp_client/mcp_client_session.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/files/write_all.hpp"

extern char** environ;

namespace mcp_client {

std::optional<McpClientSession> McpClientSession::start(const std::string& server,
                                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  auto child = platform::ChildProcess::spawn(platform::ExecutableFile(server), arguments, environment);
  if (!child) {
    std::printf("start-failed %s\n", child.error().describe().c_str());
    return std::nullopt;
  }
  return McpClientSession(std::move(*child));
}

bool McpClientSession::sendLine(const std::string& line) {
  if (child_.standardInput() < 0) return false;
  return foundation::writeAll(child_.standardInput(), line + "\n").has_value();
}

std::optional<std::string> McpClientSession::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (const auto end = output_.find('\n'); end != std::string::npos) {
      std::string line = output_.substr(0, end);
      output_.erase(0, end + 1);
      return line;
    }
    if (outputEnded_) return std::nullopt;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) return std::nullopt;
    pollfd entry{child_.standardOutput(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(remaining.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[65'536];
    const ssize_t count = ::read(child_.standardOutput(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      outputEnded_ = true;
      continue;
    }
    output_.append(chunk, static_cast<std::size_t>(count));
  }
}

void McpClientSession::closeInput() { child_.closeStandardInput(); }

std::optional<std::string> McpClientSession::waitForEnd(std::chrono::milliseconds timeout) {
  auto termination = child_.waitForExit(timeout);
  if (!termination || !*termination) {
    (void)child_.sendSignal(SIGKILL);
    (void)child_.waitForExit(std::chrono::seconds(5));
    return std::nullopt;
  }
  ended_ = true;
  const platform::ChildTermination& ended = **termination;
  return (ended.kind == platform::ChildTermination::Kind::exited ? "exit " : "signal ") + std::to_string(ended.status);
}

std::string McpClientSession::standardErrorText() {
  std::string text;
  char chunk[4'096];
  // The server has ended: its standard error reaches its end without blocking.
  for (ssize_t count; (count = ::read(child_.standardError(), chunk, sizeof chunk)) != 0;) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    text.append(chunk, static_cast<std::size_t>(count));
  }
  return text;
}

}  // namespace mcp_client
