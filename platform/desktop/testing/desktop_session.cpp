#include "platform/desktop/testing/desktop_session.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "platform/broken_pipe_signal.hpp"
#include "platform/desktop/testing/keeper/session_logs.hpp"

namespace platform::testing {
namespace {

// The keeper gives each program this long to end before it kills it, and ends orphans in turn.
constexpr auto kKeeperStopTimeout = std::chrono::seconds(15);
constexpr auto kServerEndTimeout = std::chrono::seconds(3);

}  // namespace

std::expected<std::unique_ptr<DesktopSession>, std::string> DesktopSession::start(DesktopSessionOptions options) {
  ignoreBrokenPipeSignal();
  std::unique_ptr<DesktopSession> session(new DesktopSession());
  session->accessibilityBus_ = options.accessibilityBus;
  std::filesystem::create_directories(session->directory() / "home");
  std::filesystem::create_directories(session->directory() / "runtime");
  ::chmod((session->directory() / "runtime").c_str(), 0700);

  std::vector<std::string> arguments{"--directory", session->directory().string(), "--start-timeout-ms",
                                     std::to_string(options.startTimeout.count())};
  if (options.displayServer) {
    arguments.insert(arguments.end(), {"--screen", std::to_string(options.width) + "x" + std::to_string(options.height)});
    if (options.windowManager) arguments.emplace_back("--window-manager");
  } else {
    arguments.emplace_back("--no-display");
  }
  if (options.accessibilityBus) arguments.emplace_back("--accessibility-bus");
  for (const auto& directory : options.serviceDirectories) arguments.insert(arguments.end(), {"--service-directory", directory.string()});
  // Its own process group: Ctrl-C in a terminal reaches the test, which then ends the session itself.
  auto keeper = ChildProcess::spawn(ExecutableFile(foundation::testing::buildPath("DESKTOP_SESSION_KEEPER_PATH")),
                                    arguments, session->clientEnvironment(), ProcessGroup::own);
  if (!keeper) return std::unexpected("cannot start the session's keeper: " + keeper.error().describe());
  session->keeper_.emplace(std::move(*keeper));
  // The keeper's own deadline covers the servers; this one a keeper that hangs.
  if (auto reported = session->readKeeperReport(options.startTimeout + std::chrono::seconds(5)); !reported) {
    return std::unexpected(reported.error() + "\n" + session->logs());
  }
  return session;
}

std::expected<void, std::string> DesktopSession::readKeeperReport(std::chrono::milliseconds timeout) {
  foundation::testing::PipeReader report(keeper_->standardOutput());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto line = report.readLine(std::max(left, std::chrono::milliseconds(0)));
    if (!line) return std::unexpected("the session's keeper ended or said nothing before the session was ready");
    const auto space = line->find(' ');
    const std::string word = line->substr(0, space);
    const std::string value = space == std::string::npos ? "" : line->substr(space + 1);
    if (word == "ready") return {};
    if (word == "failed") return std::unexpected("the session did not start: " + value);
    if (word == "display") displayName_ = value;
    if (word == "bus") sessionBusAddress_ = value;
    if (word == "server") {
      displayServerProcessID_ = static_cast<pid_t>(std::stol(value));
      // The server lives until the session ends it or a test kills it: the ID is its own here.
      displayServerDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, displayServerProcessID_, 0));
    }
  }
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
      // The session bus starts no settings service (dconf's): the session's programs share their settings
      // through GLib's own key file in the session's home, as a desktop's programs share dconf's.
      "GSETTINGS_BACKEND=keyfile",
  };
  // Temporary files go where the test's own go (the test run's folder, which checks that none stays).
  if (const char* temporary = std::getenv("TMPDIR"); temporary != nullptr && *temporary != '\0') {
    environment.push_back(std::string("TMPDIR=") + temporary);
  }
  if (!displayName_.empty()) environment.push_back("DISPLAY=" + displayName_);
  if (!sessionBusAddress_.empty()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBusAddress_);
  // Without the accessibility bus GTK would have the session bus start one of its own.
  if (!accessibilityBus_) environment.push_back("GTK_A11Y=none");
  return environment;
}

void DesktopSession::signalDisplayServer(int signalNumber) {
  if (displayServerDescriptor_ >= 0) ::syscall(SYS_pidfd_send_signal, displayServerDescriptor_, signalNumber, nullptr, 0);
}

void DesktopSession::killDisplayServer() {
  if (displayServerDescriptor_ < 0) return;
  signalDisplayServer(SIGKILL);
  // Readable once the server has ended.
  pollfd ended{displayServerDescriptor_, POLLIN, 0};
  ::poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kServerEndTimeout).count()));
}

void DesktopSession::pauseDisplayServer() { signalDisplayServer(SIGSTOP); }

void DesktopSession::resumeDisplayServer() { signalDisplayServer(SIGCONT); }

DesktopSession::~DesktopSession() {
  if (keeper_) {
    // The end of its standard input tells the keeper to end the session.
    keeper_->closeStandardInput();
    const auto ended = keeper_->waitForExit(kKeeperStopTimeout);
    if (!ended || !*ended) {
      keeper_->sendSignal(SIGKILL);
      keeper_->waitForExit(kKeeperStopTimeout);
    }
  }
  if (displayServerDescriptor_ >= 0) ::close(displayServerDescriptor_);
}

std::string DesktopSession::logs() const { return sessionLogs(directory()); }

}  // namespace platform::testing
