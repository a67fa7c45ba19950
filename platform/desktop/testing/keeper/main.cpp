// desktop-session-keeper: a desktop session for tests, and the one process that ends it, whatever way
// the test ends (a failed check, an abort, a crash, a kill on time-out).
//
//   desktop-session-keeper [--screen WxH] [--no-display] [--window-manager] [--accessibility-bus]
//                          [--service-directory DIR]... [--start-timeout-ms N] [--directory DIR]
//                          [-- COMMAND ARGUMENTS...]
//
// The session bus starts services from the service files of the given folders alone, never the
// machine's.
// With a command: runs it in the session (this environment, with the session's DISPLAY and
// DBUS_SESSION_BUS_ADDRESS) and exits with its status; SIGTERM, SIGINT and SIGHUP are passed on to it.
// Without one: writes "display :N", "bus ADDRESS", "server PID" and "ready" (or "failed REASON"), one a
// line, and keeps the session until its standard input ends: when the process holding the other end
// closes it or ends, however it ends.
// Either way every program started under the session, and whatever those leave behind, ends with it,
// and the session's directory (DIR, or one of its own) is removed. The session's XDG_RUNTIME_DIR is its
// folder "runtime".
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/testing/keeper/process_tree.hpp"
#include "platform/desktop/testing/keeper/session_logs.hpp"
#include "platform/desktop/testing/keeper/session_servers.hpp"

extern char** environ;

namespace platform::testing {
namespace {

// How long a program has to end on SIGTERM before it gets SIGKILL.
constexpr auto kStopGrace = std::chrono::seconds(3);

struct KeeperOptions {
  SessionServerOptions servers;
  std::optional<std::filesystem::path> directory;
  std::vector<std::string> command;
};

std::optional<int> positiveNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

std::expected<KeeperOptions, std::string> parseOptions(int count, char** arguments) {
  KeeperOptions options;
  for (int index = 1; index < count; ++index) {
    const std::string_view argument = arguments[index];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (index + 1 >= count) return std::nullopt;
      return arguments[++index];
    };
    if (argument == "--") {
      options.command.assign(arguments + index + 1, arguments + count);
      if (options.command.empty()) return std::unexpected("no command after --");
      break;
    }
    if (argument == "--no-display") {
      options.servers.display = false;
    } else if (argument == "--window-manager") {
      options.servers.windowManager = true;
    } else if (argument == "--accessibility-bus") {
      options.servers.accessibilityBus = true;
    } else if (argument == "--screen") {
      const auto screen = value().value_or("");
      const auto separator = screen.find('x');
      const auto width = positiveNumber(screen.substr(0, separator));
      const auto height = separator == std::string_view::npos ? std::nullopt : positiveNumber(screen.substr(separator + 1));
      if (!width || !height) return std::unexpected("--screen takes WIDTHxHEIGHT, such as 1280x1024");
      options.servers.width = *width;
      options.servers.height = *height;
    } else if (argument == "--start-timeout-ms") {
      const auto milliseconds = positiveNumber(value().value_or(""));
      if (!milliseconds) return std::unexpected("--start-timeout-ms takes a number of milliseconds");
      options.servers.startTimeout = std::chrono::milliseconds(*milliseconds);
    } else if (argument == "--service-directory") {
      const auto directory = value();
      if (!directory || directory->empty()) return std::unexpected("--service-directory takes a folder of service files");
      options.servers.serviceDirectories.emplace_back(*directory);
    } else if (argument == "--directory") {
      const auto directory = value();
      if (!directory || directory->empty()) return std::unexpected("--directory takes a directory");
      options.directory = std::filesystem::path(*directory);
    } else {
      return std::unexpected("unknown option " + std::string(argument));
    }
  }
  return options;
}

std::expected<std::filesystem::path, std::string> ownDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "desktop-session-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(std::string("mkdtemp: ") + std::strerror(errno));
  return std::filesystem::path(pattern);
}

// The command's program: a path as given, a bare name looked up on PATH.
std::string programPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    const auto end = folders.find(':');
    const auto candidate = std::filesystem::path(folders.substr(0, end)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
  }
  return name;
}

// The signal read from `signals`, or 0.
int readSignal(int signals) {
  signalfd_siginfo information{};
  if (::read(signals, &information, sizeof information) != static_cast<::ssize_t>(sizeof information)) return 0;
  return static_cast<int>(information.ssi_signo);
}

void say(const std::string& line) {
  std::cout << line << "\n" << std::flush;
}

// Reports the session to the process that started the keeper, and keeps it until that process lets go.
int keepForHolder(const std::expected<SessionServers, std::string>& servers, ProcessTree& tree, int signals) {
  if (servers) {
    if (!servers->displayName.empty()) say("display " + servers->displayName);
    say("bus " + servers->busAddress);
    if (servers->displayServer != 0) say("server " + std::to_string(servers->displayServer));
    say("ready");
  } else {
    say("failed " + servers.error());
  }
  for (;;) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[0].revents != 0) {
      char ignored[256];
      const auto count = ::read(STDIN_FILENO, ignored, sizeof ignored);
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return servers ? 0 : 1;
    }
    if (watched[1].revents != 0) {
      const int signal = readSignal(signals);
      if (signal == SIGCHLD) {
        tree.reapEnded();
      } else if (signal != 0) {
        return 128 + signal;
      }
    }
  }
}

// Runs the command in the session until it ends; passes a stop signal on, and kills it when it outlasts
// the grace that follows.
int runCommand(const KeeperOptions& options, const std::expected<SessionServers, std::string>& servers,
               const ProgramEnvironment& environment, const std::filesystem::path& directory, ProcessTree& tree,
               int signals) {
  if (!servers) {
    std::cerr << "desktop-session-keeper: the session did not start: " << servers.error() << "\n"
              << sessionLogs(directory);
    return 1;
  }
  auto command = options.command;
  command.front() = programPath(command.front());
  const auto started = tree.spawn(command, environment.entries(), {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO});
  if (!started) {
    std::cerr << "desktop-session-keeper: cannot run " << command.front() << ": " << std::strerror(started.error()) << "\n";
    return 127;
  }
  std::optional<std::chrono::steady_clock::time_point> killAt;
  for (;;) {
    tree.reapEnded();
    if (const auto status = tree.endedStatus(*started)) return shellStatus(*status);
    int timeout = -1;
    if (killAt) {
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                                     std::max(*killAt - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(0)))
                                     .count());
    }
    pollfd watched{signals, POLLIN, 0};
    const int ready = ::poll(&watched, 1, timeout);
    if (ready == 0 && killAt) {
      ::kill(*started, SIGKILL);
      killAt.reset();
      continue;
    }
    if (ready <= 0) continue;
    const int signal = readSignal(signals);
    if (signal != 0 && signal != SIGCHLD && !killAt) {
      ::kill(*started, SIGTERM);
      killAt = std::chrono::steady_clock::now() + kStopGrace;
    }
  }
}

int keep(int count, char** arguments) {
  const auto options = parseOptions(count, arguments);
  if (!options) {
    std::cerr << "desktop-session-keeper: " << options.error() << "\n";
    return 2;
  }
  // A holder that went away must not end the keeper before it has ended the session.
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t stops;
  ::sigemptyset(&stops);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaddset(&stops, signal);
  ::sigprocmask(SIG_BLOCK, &stops, nullptr);
  const int signals = ::signalfd(-1, &stops, SFD_CLOEXEC);
  if (signals < 0) {
    std::cerr << "desktop-session-keeper: signalfd: " << std::strerror(errno) << "\n";
    return 1;
  }
  ProcessTree tree;
  const auto directory = options->directory ? std::expected<std::filesystem::path, std::string>(*options->directory)
                                            : ownDirectory();
  if (!directory) {
    std::cerr << "desktop-session-keeper: " << directory.error() << "\n";
    return 1;
  }
  ProgramEnvironment environment(environ);
  // Nothing of the session may reach the desktop or bus of whoever runs the tests.
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
    environment.remove(name);
  }
  // The session bus starts no settings service (dconf's), so settings stay in each program's memory
  // unless the caller chose a backend.
  environment.setUnlessGiven("GSETTINGS_BACKEND", "memory");
  // A runtime folder of the session's own: what its programs keep there (the accessibility bus's socket,
  // a web engine's folders) goes with the session, never into the runtime folder of whoever runs the tests.
  const auto runtime = *directory / "runtime";
  std::error_code made;
  std::filesystem::create_directories(runtime, made);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, made);
  environment.set("XDG_RUNTIME_DIR", runtime.string());
  const auto servers = startSessionServers(tree, options->servers, environment, *directory);
  const int status = options->command.empty() ? keepForHolder(servers, tree, signals)
                                              : runCommand(*options, servers, environment, *directory, tree, signals);
  tree.endAll(kStopGrace);
  std::error_code ignored;
  std::filesystem::remove_all(*directory, ignored);
  return status;
}

}  // namespace
}  // namespace platform::testing

int main(int count, char** arguments) { return platform::testing::keep(count, arguments); }
