#include "platform/desktop/testing/keeper/session_servers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "foundation/testing/pipe_reader.hpp"
#include "platform/desktop/testing/session_bus_configuration.hpp"

namespace platform::testing {
namespace {

constexpr const char* kAccessibilityBusLauncher = "/usr/libexec/at-spi-bus-launcher";

using Deadline = std::chrono::steady_clock::time_point;

std::chrono::milliseconds left(Deadline deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

struct StartedServer {
  pid_t processID;
  OwnedDescriptor output;  // -1 unless asked for
};

// Starts `command` with its error output appended to `<logs>/<name>.log` and, when `readOutput`, its
// standard output on a pipe whose reading end comes back.
std::expected<StartedServer, std::string> startLogged(ProcessTree& tree, const std::string& name,
                                                      const std::vector<std::string>& command,
                                                      const ProgramEnvironment& environment,
                                                      const std::filesystem::path& logs, bool readOutput) {
  const auto logPath = logs / (name + ".log");
  const OwnedDescriptor log(::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (log.get() < 0) return std::unexpected("cannot open " + logPath.string() + ": " + std::strerror(errno));
  int pipeEnds[2] = {-1, -1};
  if (readOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return std::unexpected("cannot make a pipe for " + name + ": " + std::strerror(errno));
  }
  OwnedDescriptor reading(pipeEnds[0]);
  const OwnedDescriptor writing(pipeEnds[1]);
  const auto started = tree.spawn(command, environment.entries(), {-1, writing.get(), log.get()});
  if (!started) return std::unexpected("cannot start " + command.front() + ": " + std::strerror(started.error()));
  return StartedServer{*started, std::move(reading)};
}

// Reads the one line a server writes once it is ready (its display number, its bus address).
std::expected<std::string, std::string> readyLine(const StartedServer& server, const std::string& name,
                                                  Deadline deadline) {
  foundation::testing::PipeReader output(server.output.get());
  const auto line = output.readLine(left(deadline));
  if (!line || line->empty()) return std::unexpected(name + " did not say it was ready");
  return *line;
}

// Waits until `name` has an owner on the session bus, at most until `deadline` (gdbus wait, which ends by
// itself): the bus starts no service on demand, so a call before that would find nobody.
std::expected<void, std::string> awaitBusName(ProcessTree& tree, const std::string& name,
                                              const ProgramEnvironment& environment, Deadline deadline) {
  const auto seconds = std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(left(deadline)).count());
  const auto waiter = tree.spawn({"/usr/bin/gdbus", "wait", "--session", "--timeout", std::to_string(seconds), name},
                                 environment.entries(), {});
  if (!waiter) return std::unexpected("cannot start gdbus wait: " + std::string(std::strerror(waiter.error())));
  int status = 0;
  while (::waitpid(*waiter, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected(name + " did not come onto the session bus");
  return {};
}

// True once the window manager has announced itself on the root window.
bool windowManagerAnnounced(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check) {
  auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
                                       nullptr);
  const bool announced = reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
  std::free(reply);
  return announced;
}

std::expected<void, std::string> startWindowManager(ProcessTree& tree, const std::string& displayName,
                                                    const ProgramEnvironment& environment,
                                                    const std::filesystem::path& logs, Deadline deadline) {
  xcb_connection_t* connection = xcb_connect(displayName.c_str(), nullptr);
  const auto disconnect = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>(connection, xcb_disconnect);
  if (xcb_connection_has_error(connection) != 0) return std::unexpected("cannot connect to " + displayName);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &propertyChanges);
  constexpr std::string_view name = "_NET_SUPPORTING_WM_CHECK";
  auto* interned = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr);
  if (interned == nullptr) return std::unexpected("cannot intern " + std::string(name));
  const xcb_atom_t check = interned->atom;
  std::free(interned);

  if (auto manager = startLogged(tree, "openbox", {"/usr/bin/openbox", "--sm-disable"}, environment, logs, false); !manager) {
    return std::unexpected(manager.error());
  }
  // Each property change on the root is a chance that the manager has announced itself.
  while (!windowManagerAnnounced(connection, root, check)) {
    while (auto* event = xcb_poll_for_event(connection)) std::free(event);
    if (windowManagerAnnounced(connection, root, check)) break;
    const auto remaining = left(deadline);
    if (remaining.count() == 0) return std::unexpected("openbox did not start");
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(remaining.count()));
  }
  return {};
}

}  // namespace

OwnedDescriptor::~OwnedDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<SessionServers, std::string> startSessionServers(ProcessTree& tree, const SessionServerOptions& options,
                                                               ProgramEnvironment& environment,
                                                               const std::filesystem::path& logs) {
  const Deadline deadline = std::chrono::steady_clock::now() + options.startTimeout;
  SessionServers servers;
  if (options.display) {
    // -displayfd: the server picks a free display and writes its number once it accepts clients.
    // -fbdir: the screen as shown is the file Xvfb_screen0 (XWD) of the session's directory; GetImage
    // of the root, which xwd uses, gives windows a compositor would draw (ARGB ones) unshaped instead.
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    auto server = startLogged(tree, "Xvfb",
                              {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp",
                               "-noreset", "-fbdir", logs.string()},
                              environment, logs, true);
    if (!server) return std::unexpected(server.error());
    const auto number = readyLine(*server, "Xvfb", deadline);
    if (!number) return std::unexpected(number.error());
    servers.displayName = ":" + *number;
    servers.displayServer = server->processID;
    servers.outputs.push_back(std::move(server->output));
    environment.set("DISPLAY", servers.displayName);
  }

  const auto configuration = writeSessionBusConfiguration(logs, options.serviceDirectories);
  if (!configuration) return std::unexpected(configuration.error());
  auto bus = startLogged(tree, "dbus-daemon",
                         {"/usr/bin/dbus-daemon", "--config-file=" + configuration->string(), "--nofork", "--nopidfile",
                          "--print-address=1"},
                         environment, logs, true);
  if (!bus) return std::unexpected(bus.error());
  const auto address = readyLine(*bus, "dbus-daemon", deadline);
  if (!address) return std::unexpected(address.error());
  servers.busAddress = *address;
  servers.outputs.push_back(std::move(bus->output));
  environment.set("DBUS_SESSION_BUS_ADDRESS", servers.busAddress);

  if (options.accessibilityBus) {
    auto launcher = startLogged(tree, "at-spi-bus-launcher", {kAccessibilityBusLauncher, "--launch-immediately"},
                                environment, logs, false);
    if (!launcher) return std::unexpected(launcher.error());
    if (auto owned = awaitBusName(tree, "org.a11y.Bus", environment, deadline); !owned) return std::unexpected(owned.error());
  }
  if (options.windowManager && options.display) {
    if (auto ready = startWindowManager(tree, servers.displayName, environment, logs, deadline); !ready) {
      return std::unexpected(ready.error());
    }
  }
  return servers;
}

}  // namespace platform::testing
