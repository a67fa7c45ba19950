#pragma once
// For the live road's tests: Debian's chromium as a person runs it, on the test's desktop.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/testing/build_paths.hpp"
#include "platform/browser_installation/testing/chromium_socket_folder.hpp"
#include "platform/browser_installation/testing/process_group_end.hpp"
#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "stand_ins/fixture_pages/fixture_pages_server.hpp"

namespace browser_provider::live_road {

namespace fs = std::filesystem;
using foundation::testing::buildPath;

// chromium, headful on the test's desktop, with the stand-in extension, both site names on the loopback
// interface and every site in a process of its own. Its standard output is read away so it never blocks.
class LiveChromium {
 public:
  // How long chromium may take to end after each signal.
  static constexpr std::chrono::seconds kEndTime{15};

  // `extraArguments` come after the usual ones (the last of a switch given twice counts).
  LiveChromium(const platform::testing::DesktopSession& session, const fs::path& root, const std::string& startURL,
               const std::vector<std::string>& extraArguments = {})
      : profile_(root / "config" / "chromium") {
    std::vector<std::string> environment = session.clientEnvironment();
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                                       {"XDG_CACHE_HOME", "cache"}}) {
      environment.push_back(std::string(name) + "=" + (root / folder).string());
    }
    std::vector<std::string> arguments = {"--no-first-run", "--no-default-browser-check",
                                          "--disable-background-networking", "--disable-component-update",
                                          "--disable-sync", "--password-store=basic", "--site-per-process",
                                          "--disable-popup-blocking",
                                          "--host-resolver-rules=" + stand_ins::FixturePagesServer::hostResolverRules(),
                                          "--load-extension=" + buildPath("STAND_IN_BROWSER_EXTENSION"),
                                          "--user-data-dir=" + profile_.string()};
    // chromium's sandbox refuses to run as root; as any other user it stays on.
    if (::geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.push_back(startURL);
    browser_.emplace(platform::ChildProcess::spawn("/usr/bin/chromium", arguments, environment,
                                                   platform::ProcessGroup::own,
                                                   platform::StandardErrorTarget::nullDevice)
                         .value());
    browser_->closeStandardInput();
    const int output = browser_->standardOutput();
    reader_ = std::thread([output] {
      char buffer[4096];
      while (::read(output, buffer, sizeof buffer) > 0) {
      }
    });
  }
  // The whole process group goes, helpers and hosts included, so the reader sees the pipe's end.
  ~LiveChromium() {
    ::kill(-browser_->processID(), SIGTERM);
    if (auto ended = browser_->waitForExit(kEndTime); !ended || !*ended) ::kill(-browser_->processID(), SIGKILL);
    (void)browser_->waitForExit(kEndTime);
    platform::testing::endProcessGroup(browser_->processID());
    platform::testing::removeChromiumSocketFolder(profile_);
    reader_.join();
  }
  LiveChromium(const LiveChromium&) = delete;
  LiveChromium& operator=(const LiveChromium&) = delete;

 private:
  fs::path profile_;
  std::optional<platform::ChildProcess> browser_;
  std::thread reader_;
};

}  // namespace browser_provider::live_road
