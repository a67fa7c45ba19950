#pragma once
// For tests: a desktop of their own. Starts an X server (Xvfb, on a display it picks itself), the
// openbox window manager, a private session bus and the accessibility bus, and stops them all again.
// It never reads or passes on the DISPLAY or session bus it was started with, so a person running the
// tests never gets windows or input on their own desktop. Each server's standard error goes to a log
// file in the session's directory (`logs()` gives their text for a failure message).
// The servers run under a keeper process (keeper/), which ends them, whatever they leave behind and the
// session's directory when the session is destroyed or the test process ends, however it ends (an abort,
// a crash, a kill); nothing of it depends on the thread that started the session.
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace platform::testing {

struct DesktopSessionOptions {
  // False: a session bus alone (with the accessibility bus if asked), for tests of bus services.
  bool displayServer = true;
  int width = 1920;
  int height = 1080;
  bool windowManager = true;
  bool accessibilityBus = true;
  // The only folders whose service files the session bus starts services from (none of the machine's).
  std::vector<std::filesystem::path> serviceDirectories = {};
  std::chrono::milliseconds startTimeout = foundation::testing::kWaitLimit;
};

class DesktopSession {
 public:
  static std::expected<std::unique_ptr<DesktopSession>, std::string> start(DesktopSessionOptions options = {});
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // ":N"; empty without a display server.
  const std::string& displayName() const { return displayName_; }
  const std::string& sessionBusAddress() const { return sessionBusAddress_; }
  // What a client program of the session needs: this display and bus, the X11 backend of GDK, a home
  // and runtime directory of the session's own, and the test's TMPDIR.
  std::vector<std::string> clientEnvironment() const;
  pid_t displayServerProcessID() const { return displayServerProcessID_; }
  // Ends the X server at once (SIGKILL) and waits for its end, as a crash would.
  void killDisplayServer();
  // Stops the X server (SIGSTOP) so that it answers nothing, as a hung server would, and lets it go on.
  void pauseDisplayServer();
  void resumeDisplayServer();
  // The log files' text, for a failure message.
  std::string logs() const;
  const std::filesystem::path& directory() const { return directory_.path(); }

 private:
  DesktopSession() = default;
  std::expected<void, std::string> readKeeperReport(std::chrono::milliseconds timeout);
  void signalDisplayServer(int signalNumber);

  foundation::testing::TemporaryDirectory directory_;
  bool accessibilityBus_ = false;
  std::string displayName_;
  std::string sessionBusAddress_;
  pid_t displayServerProcessID_ = 0;
  // Signals reach the X server through it, never a recycled process ID; -1 without a server.
  int displayServerDescriptor_ = -1;
  std::optional<ChildProcess> keeper_;
};

}  // namespace platform::testing
