#include "platform/desktop/testing/desktop_session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <sstream>

#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace platform::testing {
namespace {

constexpr const char* kAccessibilityBusLauncher = "/usr/libexec/at-spi-bus-launcher";
constexpr auto kStopTimeout = std::chrono::seconds(3);
// Enough of a log to say why a program did not start.
constexpr std::size_t kLogReadLimit = 1 << 20;

std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

// True once the window manager has announced itself on the root window.
bool windowManagerAnnounced(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check) {
  auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
                                       nullptr);
  const bool announced = reply != nullptr && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) == 4;
  std::free(reply);
  return announced;
}

}  // namespace

std::expected<std::unique_ptr<DesktopSession>, std::string> DesktopSession::start(DesktopSessionOptions options) {
  ignoreBrokenPipeSignal();
  std::unique_ptr<DesktopSession> session(new DesktopSession());
  const auto deadline = std::chrono::steady_clock::now() + options.startTimeout;
  std::filesystem::create_directories(session->directory() / "home");
  std::filesystem::create_directories(session->directory() / "runtime");
  ::chmod((session->directory() / "runtime").c_str(), 0700);

  // -displayfd: the server picks a free display and writes its number once it accepts clients.
  const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  auto server = session->spawnLogged(
      "Xvfb", {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, true);
  if (!server) return std::unexpected(server.error());
  session->displayServer_.emplace(std::move(*server));
  foundation::testing::PipeReader serverOutput(session->displayServer_->standardOutput());
  const auto number = serverOutput.readLine(left(deadline));
  if (!number || number->empty()) return std::unexpected("Xvfb did not report its display:\n" + session->logs());
  session->displayName_ = ":" + *number;

  auto bus = session->spawnLogged(
      "dbus-daemon", {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"}, true);
  if (!bus) return std::unexpected(bus.error());
  session->sessionBus_.emplace(std::move(*bus));
  foundation::testing::PipeReader busOutput(session->sessionBus_->standardOutput());
  const auto address = busOutput.readLine(left(deadline));
  if (!address || address->empty()) return std::unexpected("dbus-daemon did not report its address:\n" + session->logs());
  session->sessionBusAddress_ = *address;

  if (options.accessibilityBus) {
    auto launcher = session->spawnLogged("at-spi-bus-launcher", {kAccessibilityBusLauncher, "--launch-immediately"}, false);
    if (!launcher) return std::unexpected(launcher.error());
    session->accessibilityBus_.emplace(std::move(*launcher));
  }
  if (options.windowManager) {
    if (auto ready = session->waitForWindowManager(deadline); !ready) return std::unexpected(ready.error());
  }
  return session;
}

std::expected<void, std::string> DesktopSession::waitForWindowManager(std::chrono::steady_clock::time_point deadline) {
  xcb_connection_t* connection = xcb_connect(displayName_.c_str(), nullptr);
  const auto disconnect = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>(connection, xcb_disconnect);
  if (xcb_connection_has_error(connection) != 0) return std::unexpected("cannot connect to " + displayName_);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &propertyChanges);
  constexpr std::string_view name = "_NET_SUPPORTING_WM_CHECK";
  auto* interned = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.data()), nullptr);
  if (interned == nullptr) return std::unexpected("cannot intern " + std::string(name));
  const xcb_atom_t check = interned->atom;
  std::free(interned);

  auto manager = spawnLogged("openbox", {"/usr/bin/openbox", "--sm-disable"}, false);
  if (!manager) return std::unexpected(manager.error());
  windowManager_.emplace(std::move(*manager));
  // Each property change on the root is a chance that the manager has announced itself.
  while (!windowManagerAnnounced(connection, root, check)) {
    while (auto* event = xcb_poll_for_event(connection)) std::free(event);
    if (windowManagerAnnounced(connection, root, check)) break;
    const auto remaining = left(deadline);
    if (remaining.count() == 0) return std::unexpected("openbox did not start:\n" + logs());
    pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(remaining.count()));
  }
  return {};
}

std::expected<ChildProcess, std::string> DesktopSession::spawnLogged(const std::string& name,
                                                                      const std::vector<std::string>& command,
                                                                      bool keepOutput) {
  // A shell that hands over to the program with its error output in a log file (and its standard output
  // thrown away unless it is read), so that no pipe left unread can stall it. The program is killed when
  // the test process ends, even when it is killed before it could stop the session.
  const auto log = (directory() / (name + ".log")).string();
  std::vector<std::string> arguments{"-c", std::string("exec \"$@\" 2>>'") + log + "'" + (keepOutput ? "" : " >/dev/null"),
                                     name, "/usr/bin/setpriv", "--pdeathsig", "KILL", "--"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  auto child = ChildProcess::spawn(ExecutableFile("/bin/sh"), arguments, clientEnvironment(), ProcessGroup::own);
  if (!child) return std::unexpected("cannot start " + name + ": " + child.error().describe());
  return std::move(*child);
}

std::vector<std::string> DesktopSession::clientEnvironment() const {
  std::vector<std::string> environment{
      "PATH=/usr/local/bin:/usr/bin:/bin",
      "HOME=" + (directory() / "home").string(),
      "XDG_RUNTIME_DIR=" + (directory() / "runtime").string(),
      "LANG=C.UTF-8",
      "GDK_BACKEND=x11",
      // Xvfb has no GL; the software renderer draws the same widgets.
      "GSK_RENDERER=cairo",
  };
  if (!displayName_.empty()) environment.push_back("DISPLAY=" + displayName_);
  if (!sessionBusAddress_.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress_);
  // Without the accessibility bus GTK would have the session bus start one of its own.
  if (!accessibilityBus_) environment.push_back("GTK_A11Y=none");
  return environment;
}

pid_t DesktopSession::displayServerProcessID() const { return displayServer_ ? displayServer_->processID() : 0; }

void DesktopSession::killDisplayServer() {
  if (!displayServer_) return;
  displayServer_->sendSignal(SIGKILL);
  displayServer_->waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeout));
}

void DesktopSession::pauseDisplayServer() {
  if (displayServer_) displayServer_->sendSignal(SIGSTOP);
}

void DesktopSession::resumeDisplayServer() {
  if (displayServer_) displayServer_->sendSignal(SIGCONT);
}

void DesktopSession::stop(std::optional<ChildProcess>& child) {
  if (!child) return;
  child->sendSignal(SIGTERM);
  const auto ended = child->waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeout));
  if (!ended || !*ended) {
    child->sendSignal(SIGKILL);
    child->waitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeout));
  }
  child.reset();
}

DesktopSession::~DesktopSession() {
  resumeDisplayServer();
  stop(accessibilityBus_);
  stop(windowManager_);
  stop(sessionBus_);
  stop(displayServer_);
}

std::string DesktopSession::logs() const {
  std::ostringstream text;
  for (const auto& entry : std::filesystem::directory_iterator(directory())) {
    if (entry.path().extension() != ".log") continue;
    const auto log = foundation::readRegularFile(entry.path(), kLogReadLimit);
    text << "--- " << entry.path().filename().string() << "\n"
         << (log ? log->bytes : "(unreadable: " + log.error().describe() + ")") << "\n";
  }
  return text.str();
}

}  // namespace platform::testing
