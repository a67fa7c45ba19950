#pragma once
// For tests: a desktop of their own. Starts an X server (Xvfb, on a display it picks itself), the
// openbox window manager, a private session bus and the accessibility bus, and stops them all again.
// It never reads or passes on the DISPLAY or session bus it was started with, so a person running the
// tests never gets windows or input on their own desktop. Each child's standard error goes to a log
// file in the session's directory (`logs()` gives their text for a failure message).
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"

namespace platform::testing {

struct DesktopSessionOptions {
  int width = 1920;
  int height = 1080;
  bool windowManager = true;
  bool accessibilityBus = true;
  std::chrono::milliseconds startTimeout = std::chrono::seconds(20);
};

class DesktopSession {
 public:
  static std::expected<std::unique_ptr<DesktopSession>, std::string> start(DesktopSessionOptions options = {});
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // ":N".
  const std::string& displayName() const { return displayName_; }
  const std::string& sessionBusAddress() const { return sessionBusAddress_; }
  // What a client program of the session needs: this display and bus, the X11 backend of GDK, a home
  // and runtime directory of the session's own.
  std::vector<std::string> clientEnvironment() const;
  pid_t displayServerProcessID() const;
  // Ends the X server at once (SIGKILL) and reaps it, as a crash would.
  void killDisplayServer();
  // Stops the X server (SIGSTOP) so that it answers nothing, as a hung server would, and lets it go on.
  void pauseDisplayServer();
  void resumeDisplayServer();
  // The log files' text, for a failure message.
  std::string logs() const;
  const std::filesystem::path& directory() const { return directory_.path(); }

 private:
  DesktopSession() = default;
  std::expected<ChildProcess, std::string> spawnLogged(const std::string& name, const std::vector<std::string>& command,
                                                       bool keepOutput);
  std::expected<void, std::string> waitForWindowManager(std::chrono::steady_clock::time_point deadline);
  void stop(std::optional<ChildProcess>& child);

  foundation::testing::TemporaryDirectory directory_;
  std::string displayName_;
  std::string sessionBusAddress_;
  std::optional<ChildProcess> displayServer_;
  std::optional<ChildProcess> windowManager_;
  std::optional<ChildProcess> sessionBus_;
  std::optional<ChildProcess> accessibilityBus_;
};

}  // namespace platform::testing
