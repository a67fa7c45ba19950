// The stand-in responses relay: listens on an ephemeral IPv4 loopback port, announces itself with the
// relay's readiness line, answers control commands on standard input and every HTTP request with a 200
// until SIGTERM or SIGINT, or until its parent goes away. Test switches make it misbehave on cue (see README.md).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json/json_text.hpp"
#include "libs/relay_control/relay_control_command.hpp"
#include "platform/parent_process/expected_parent.hpp"
#include "relay/control/relay_control_state.hpp"

extern char** environ;

namespace {

constexpr int kFailureStatus = 1;
constexpr int kTickMilliseconds = 1'000;

// The control channel's switches.
struct ControlSwitches {
  std::optional<std::string> recordControlPath;
  bool answerCommands = true;
  // Actions whose commands are read and never answered.
  std::vector<std::string> unansweredActions;
  std::string acknowledgementSuffix;
  std::optional<std::string> acknowledgementCode;
  long acknowledgementSplitMilliseconds = -1;
};

struct Options {
  std::vector<std::string> relayArguments;  // what the supervisor passed, in order
  std::optional<std::string> recordLaunchPath;
  std::optional<long> exitAfterMilliseconds;
  int exitStatus = 0;
  bool ignoreTermination = false;
  bool announceReadiness = true;
  bool announceInvalidReadiness = false;
  long standardErrorByteCount = 0;
  // After readiness: lines written to standard error as they are (diagnostic lines, say).
  std::vector<std::string> standardErrorLines;
  ControlSwitches control;
  bool printVersion = false;
  std::string versionText = "corvane-talvo-responses-relay 1.4.5\n";
  int versionExitStatus = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "stand-in-responses-relay: %s\n", message.c_str());
  std::exit(kFailureStatus);
}

long number(std::string_view flag, const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 0) fail("invalid number for " + std::string(flag) + ": " + text);
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    const auto value = [&]() -> const char* {
      if (i + 1 >= argc) fail("missing value for " + std::string(flag));
      return argv[++i];
    };
    if (flag == "--upstream-base-url" || flag == "--service-name" || flag == "--recovery-media-dir") {
      options.relayArguments.emplace_back(flag);
      options.relayArguments.emplace_back(value());
    } else if (flag == "--record-launch") {
      options.recordLaunchPath = value();
    } else if (flag == "--exit-after-ms") {
      options.exitAfterMilliseconds = number(flag, value());
    } else if (flag == "--exit-status") {
      options.exitStatus = static_cast<int>(number(flag, value()));
    } else if (flag == "--ignore-sigterm") {
      options.ignoreTermination = true;
    } else if (flag == "--no-readiness") {
      options.announceReadiness = false;
    } else if (flag == "--invalid-readiness") {
      options.announceInvalidReadiness = true;
    } else if (flag == "--stderr-bytes") {
      options.standardErrorByteCount = number(flag, value());
    } else if (flag == "--stderr-line") {
      options.standardErrorLines.emplace_back(value());
    } else if (flag == "--record-control") {
      options.control.recordControlPath = value();
    } else if (flag == "--no-ack") {
      options.control.answerCommands = false;
    } else if (flag == "--no-ack-for") {
      options.control.unansweredActions.emplace_back(value());
    } else if (flag == "--ack-suffix") {
      options.control.acknowledgementSuffix = value();
    } else if (flag == "--ack-code") {
      options.control.acknowledgementCode = value();
    } else if (flag == "--ack-split-ms") {
      options.control.acknowledgementSplitMilliseconds = number(flag, value());
    } else if (flag == "--version") {
      options.printVersion = true;
    } else if (flag == "--version-text") {
      options.versionText = value();
    } else if (flag == "--version-exit") {
      options.versionExitStatus = static_cast<int>(number(flag, value()));
    } else {
      fail("unknown argument: " + std::string(flag));
    }
  }
  return options;
}

void recordLaunch(const Options& options) {
  std::ofstream record(*options.recordLaunchPath, std::ios::trunc);
  for (const std::string& argument : options.relayArguments) record << "argument\t" << argument << '\n';
  for (char** entry = environ; *entry != nullptr; ++entry) record << "environment\t" << *entry << '\n';
  if (!record) fail("cannot write the launch record");
}

void writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written <= 0) fail("write failed");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Listens on 127.0.0.1 with a port the system chooses; the port.
int listenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    fail("listen failed");
  }
  port = ntohs(address.sin_port);
  return listener;
}

std::string readinessLine(int port, bool invalid) {
  const std::string portText = std::to_string(port);
  return std::string(R"({"protocolVersion":)") + (invalid ? "1" : "2") + R"(,"listenAddress":"127.0.0.1:)" +
         portText + R"(","providerBaseURL":"http://127.0.0.1:)" + portText + "/llm/v1\"}\n";
}

// What the control state holds, as one JSON object.
std::string describe(const relay::RelayControlState& control) {
  const auto view = control.view();
  foundation::JsonObject state{
      {"closed", view.closed},
      {"lastID", view.lastID},
      {"corvaneEpoch", view.corvaneEpoch},
      {"corvaneToken", view.corvaneToken},
      {"pendingEpoch", view.pendingEpoch},
      {"pendingToken", view.pendingToken},
      {"vodiDUDEpoch", view.vodiDUDEpoch},
      {"vodiDUDToken", view.vodiDUDToken},
      {"vodiDUDAccount", view.vodiDUDAccount},
      {"vodiDUDCredentialRevision", view.vodiDUDCredentialRevision},
      {"serviceEpoch", view.serviceEpoch},
      {"service", view.service},
  };
  return foundation::writeJson(foundation::Json(std::move(state))).value_or("{}");
}

// Reads one request head (a second at most) and answers it: "GET /control-state" with the control
// state as JSON, anything else with an empty 200.
void answer(int listener, const relay::RelayControlState& control) {
  const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return;
  std::string head;
  char buffer[1'024];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65'536) {
    pollfd readable{connection, POLLIN, 0};
    if (::poll(&readable, 1, kTickMilliseconds) != 1) break;
    const ssize_t count = ::read(connection, buffer, sizeof buffer);
    if (count <= 0) break;
    head.append(buffer, static_cast<std::size_t>(count));
  }
  const std::string body = head.starts_with("GET /control-state ") ? describe(control) : std::string();
  const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
  (void)::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
  ::close(connection);
}

// The control channel on standard input: one command per line, one acknowledgement per command on
// standard output. A bad or over-long line, or the end of the input, closes the state for good.
class ControlChannel {
 public:
  explicit ControlChannel(const ControlSwitches& options) : options_(options) {
    if (options.recordControlPath) record_.open(*options.recordControlPath, std::ios::trunc);
  }

  const relay::RelayControlState& state() const { return state_; }
  bool open() const { return open_; }

  // Reads what standard input holds now and answers every complete line.
  void readAvailable() {
    char buffer[4'096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) return end();
    pending_.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t lineFeed; open_ && (lineFeed = pending_.find('\n')) != std::string::npos;) {
      const std::string line = pending_.substr(0, lineFeed);
      pending_.erase(0, lineFeed + 1);
      handle(line);
    }
    if (pending_.size() >= kControlLineByteLimit) end();
  }

 private:
  static constexpr std::size_t kControlLineByteLimit = 65'536;

  void handle(const std::string& line) {
    note("command", line);
    if (!options_.answerCommands) return;
    // The relay's own rules judge each line; a line that is no command ends the channel unanswered.
    const auto command = relay::decodeRelayControlCommand(line);
    if (!command) return end();
    const auto& unanswered = options_.unansweredActions;
    if (std::find(unanswered.begin(), unanswered.end(), command->action) != unanswered.end()) return;
    auto acknowledgement = state_.apply(*command, std::chrono::steady_clock::now());
    if (options_.acknowledgementCode) {
      acknowledgement.accepted = true;
      acknowledgement.code = *options_.acknowledgementCode;
    }
    const std::string text = relay::encodeRelayControlAck(acknowledgement);
    note("ack", text.substr(0, text.size() - 1));
    if (options_.acknowledgementSplitMilliseconds >= 0) {
      writeAll(STDOUT_FILENO, text.substr(0, text.size() / 2));
      ::usleep(static_cast<useconds_t>(options_.acknowledgementSplitMilliseconds * 1'000));
      writeAll(STDOUT_FILENO, text.substr(text.size() / 2) + options_.acknowledgementSuffix);
    } else {
      writeAll(STDOUT_FILENO, text + options_.acknowledgementSuffix);
    }
  }

  void note(std::string_view kind, std::string_view line) {
    if (record_.is_open()) record_ << kind << '\t' << line << std::endl;
  }

  void end() {
    open_ = false;
    state_.close();
  }

  const ControlSwitches& options_;
  relay::RelayControlState state_;
  std::ofstream record_;
  std::string pending_;
  bool open_ = true;
};

// SIGINT, and SIGTERM unless it is to be ignored, arrive as readable data instead of ending us at once.
int terminationSignals(bool ignoreTermination) {
  sigset_t signals;
  ::sigemptyset(&signals);
  ::sigaddset(&signals, SIGINT);
  if (ignoreTermination) {
    ::signal(SIGTERM, SIG_IGN);
  } else {
    ::sigaddset(&signals, SIGTERM);
  }
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int descriptor = ::signalfd(-1, &signals, SFD_CLOEXEC);
  if (descriptor < 0) fail("signalfd failed");
  return descriptor;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (options.printVersion) {
    writeAll(STDOUT_FILENO, options.versionText);
    return options.versionExitStatus;
  }
  if (options.recordLaunchPath) recordLaunch(options);
  if (options.standardErrorByteCount > 0) {
    writeAll(STDERR_FILENO, std::string(static_cast<std::size_t>(options.standardErrorByteCount), 'e'));
  }
  const int signals = terminationSignals(options.ignoreTermination);
  int port = 0;
  const int listener = listenOnLoopback(port);
  // Named by the application's supervisor, as the relay's is.
  const auto parent = platform::expectedParentProcess();
  if (!parent) fail(parent.error());
  if (options.announceReadiness) writeAll(STDOUT_FILENO, readinessLine(port, options.announceInvalidReadiness));
  for (const std::string& line : options.standardErrorLines) writeAll(STDERR_FILENO, line + "\n");
  ControlChannel control(options.control);

  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> exitAt;
  if (options.exitAfterMilliseconds) exitAt = Clock::now() + std::chrono::milliseconds(*options.exitAfterMilliseconds);
  for (;;) {
    int timeout = kTickMilliseconds;
    if (exitAt) {
      const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*exitAt - Clock::now()).count();
      if (remaining <= 0) return options.exitStatus;
      if (remaining < timeout) timeout = static_cast<int>(remaining);
    }
    pollfd events[3] = {{listener, POLLIN, 0}, {signals, POLLIN, 0}, {control.open() ? STDIN_FILENO : -1, POLLIN, 0}};
    if (::poll(events, 3, timeout) < 0) continue;
    if (events[1].revents != 0) return 0;
    if (events[0].revents != 0) answer(listener, control.state());
    if (events[2].revents != 0) control.readAvailable();
    if (platform::parentProcessGone(*parent)) return 0;
  }
}
