#include "stand_ins/app_server/mcp_server_process.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "foundation/files/write_all.hpp"
#include "platform/child_process.hpp"
#include "stand_ins/app_server/line_reader.hpp"

namespace stand_in {
namespace {

using namespace std::chrono_literals;

// Lines of an MCP server are bounded like the application's: a longer one is a fault of the server.
constexpr std::size_t kMaximumServerLineBytes = std::size_t{64} * 1024 * 1024;
constexpr auto kLeaveAfterInputEnds = 3s;
constexpr auto kLeaveAfterSigterm = 2s;

template <typename Event>
class ServerLines final : public LineConsumer {
 public:
  ServerLines(std::string name, std::uint64_t process, InputEventQueue& events)
      : name_(std::move(name)), process_(process), events_(events) {}
  void line(std::string_view bytes) override {
    if (bytes.ends_with('\n')) bytes.remove_suffix(1);
    events_.push(Event{name_, process_, std::string(bytes)});
  }
  void overlongPiece(std::string_view) override {}
  void overlongLineEnded(std::uint64_t) override {}

 private:
  std::string name_;
  std::uint64_t process_;
  InputEventQueue& events_;
};

// A command without a slash is looked up in our PATH, as a shell would.
std::filesystem::path resolvedCommand(const std::string& command, const Environment& ours) {
  if (command.find('/') != std::string::npos) return command;
  const auto path = ours.find("PATH");
  std::string_view folders = path == ours.end() ? "/usr/bin:/bin" : std::string_view(path->second);
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(0, colon)) / command;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
  }
  return command;
}

std::string described(const platform::ChildTermination& termination) {
  return termination.kind == platform::ChildTermination::Kind::exited
             ? "exited with status " + std::to_string(termination.status)
             : "ended by signal " + std::to_string(termination.status);
}

}  // namespace

std::expected<std::unique_ptr<McpServerProcess>, std::string> McpServerProcess::start(const McpServerSettings& settings,
                                                                                      const Environment& ours,
                                                                                      InputEventQueue& events,
                                                                                      std::uint64_t process) {
  std::array<int, 2> input{-1, -1};
  std::array<int, 2> output{-1, -1};
  std::array<int, 2> errors{-1, -1};
  if (::pipe2(input.data(), O_CLOEXEC) != 0 || ::pipe2(output.data(), O_CLOEXEC) != 0 ||
      ::pipe2(errors.data(), O_CLOEXEC) != 0) {
    const int error = errno;
    for (const int end : {input[0], input[1], output[0], output[1], errors[0], errors[1]}) {
      if (end >= 0) ::close(end);
    }
    return std::unexpected("its pipes could not be made: " + std::string(std::strerror(error)));
  }
  auto child = platform::ChildProcess::spawn(resolvedCommand(settings.command, ours), settings.arguments,
                                             mcpServerEnvironment(settings, ours),
                                             platform::ChildStandardStreams{input[0], output[1], errors[1]},
                                             platform::ProcessGroup::own, settings.workingDirectory);
  // The child holds its own copies now.
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  if (!child) {
    ::close(input[1]);
    ::close(output[0]);
    ::close(errors[0]);
    return std::unexpected(child.error().describe());
  }
  return std::unique_ptr<McpServerProcess>(
      new McpServerProcess(std::make_unique<platform::ChildProcess>(std::move(*child)), input[1], output[0], errors[0],
                           settings.name, process, events));
}

McpServerProcess::McpServerProcess(std::unique_ptr<platform::ChildProcess> child, int input, int output, int errors,
                                   std::string name, std::uint64_t process, InputEventQueue& events)
    : child_(std::move(child)), input_(input), output_(output) {
  errorReader_ = std::jthread([this, errors, name, process, &events] {
    ServerLines<McpServerErrorLine> lines(name, process, events);
    (void)readLines(errors, kMaximumServerLineBytes, lines);
    ::close(errors);
    errorsEnded_.store(true);
  });
  reader_ = std::jthread([this, name = std::move(name), process, &events] {
    ServerLines<McpServerLine> lines(name, process, events);
    (void)readLines(output_, kMaximumServerLineBytes, lines);
    events.push(McpServerOutputEnded{name, process});
    outputEnded_.store(true);
  });
}

McpServerProcess::~McpServerProcess() { (void)end(); }

bool McpServerProcess::send(std::string_view line) {
  return input_ >= 0 && foundation::writeAll(input_, line).has_value();
}

std::string McpServerProcess::end() {
  if (ended_) return "already ended";
  ended_ = true;
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  std::string how = "did not end";
  for (const auto& [signal, wait] : {std::pair{0, std::chrono::milliseconds(kLeaveAfterInputEnds)},
                                     std::pair{SIGTERM, std::chrono::milliseconds(kLeaveAfterSigterm)},
                                     std::pair{SIGKILL, std::chrono::milliseconds(5s)}}) {
    if (signal != 0) (void)child_->sendSignal(signal);
    auto ended = child_->waitForExit(wait);
    if (ended && *ended) {
      how = described(**ended);
      break;
    }
  }
  // Its output ends with it, unless a process it started still holds the pipe open: what is left of its
  // group goes then. Only one that left the group can still hold it, and its reader is left to the end of
  // our process, which follows.
  const auto outputEndsWithin = [this](std::chrono::milliseconds limit) {
    const auto bothEnded = [this] { return outputEnded_.load() && errorsEnded_.load(); };
    for (auto waited = 0ms; !bothEnded() && waited < limit; waited += 10ms) std::this_thread::sleep_for(10ms);
    return bothEnded();
  };
  if (!outputEndsWithin(1s)) {
    (void)::kill(-child_->processID(), SIGKILL);
    how += "; what it left running was killed";
  }
  if (!outputEndsWithin(1s)) {
    reader_.detach();
    errorReader_.detach();
    return how + " (a process it started still holds its output)";
  }
  reader_.join();
  errorReader_.join();
  ::close(output_);
  return how;
}

}  // namespace stand_in
