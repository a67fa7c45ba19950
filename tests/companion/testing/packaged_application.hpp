#pragma once
// The packaged application as a person runs it on a desktop of the test's own: a process of its own over
// folders of its own (started and restarted over the same folders), signed in to the account service
// stand-in, its runtime the stand-in runtime; what it shows is read from the X server, what it does from
// its log, the binding file and what the stand-in runtime received.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/sanitizer_environment.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::testing {

class PackagedApplication {
 public:
  PackagedApplication(const platform::testing::DesktopSession& session, const ServerView& server,
                      const stand_ins::AccountServiceStandIn& accountService)
      : session_(session), server_(server), accountService_(accountService) {}
  ~PackagedApplication() { stop(); }
  PackagedApplication(const PackagedApplication&) = delete;
  PackagedApplication& operator=(const PackagedApplication&) = delete;

  const std::filesystem::path& folder() const { return folders_.path(); }
  std::filesystem::path dataHome() const { return folders_.path() / "XDG_DATA_HOME"; }
  std::filesystem::path standInFolder() const {
    return dataHome() / "Corvane Talvo" / "AgentRuntime" / "VadedHome" / "stand-in";
  }
  std::filesystem::path logPath() const { return folders_.path() / ("application-" + std::to_string(launches_) + ".log"); }
  std::filesystem::path bindingFile() const {
    return dataHome() / "Corvane Talvo" / "Windowing" / "thread-window-bindings-v1.json";
  }

  // The stand-in runtime's scenario, read when the application starts its runtime.
  void writeScenario(std::string_view scenario) const {
    foundation::testing::writeTestFile(standInFolder() / "scenario.json", scenario);
  }
  // A settings file as the application's store keeps it: the folders 0700 and the file 0600. The store
  // refuses a folder or a file that others may read, and then uses none of its values.
  void writeSettings(std::string_view bytes) const {
    const auto settings = dataHome() / "Corvane Talvo" / "Settings";
    std::filesystem::create_directories(settings);
    for (const auto& privateFolder : {settings.parent_path(), settings}) {
      std::filesystem::permissions(privateFolder, std::filesystem::perms::owner_all);
    }
    const auto file = settings / "settings-v1.json";
    foundation::testing::writeTestFile(file, bytes);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // A variable ("NAME=value") every later launch gets in its environment.
  void addSetting(std::string setting) { settings_.push_back(std::move(setting)); }

  // Starts the packaged program, waits until its agent runtime is ready and its home window is in front.
  void launch() {
    stop();
    ++launches_;
    std::vector<std::string> environment = session_.clientEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      environment.push_back(std::string(name) + "=" + (folders_.path() / name).string());
    }
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("CORVANE_TALVO_SERVICE_BASE_URL=http://127.0.0.1:9");
    // The build's web origin, routed to the account service stand-in, whose authority it trusts.
    environment.push_back("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO=" + std::string(CT_WEB_ORIGIN_HOST) + ":443:127.0.0.1:" +
                          std::to_string(accountService_.port()));
    environment.push_back("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE=" +
                          stand_ins::AccountServiceStandIn::certificateAuthorityFile());
    environment.insert(environment.end(), settings_.begin(), settings_.end());
    const int log = ::open(logPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // In the sanitized build the application gets the run's sanitizer settings and suppressions.
    auto started = platform::ChildProcess::spawn(foundation::testing::buildPath("CT_PACKAGED_PROGRAM"), {},
                                                 platform::withSanitizerEnvironment(environment),
                                                 {nothing, nothing, log});
    ::close(log);
    ::close(nothing);
    ASSERT_TRUE(started) << started.error().describe();
    process_ = std::make_unique<platform::ChildProcess>(std::move(*started));
    ASSERT_TRUE(awaitLog(R"(agent runtime ready)", std::chrono::seconds(30))) << foundation::testing::readTestFile(logPath());
    // The home window comes to the front once the window manager has mapped it.
    ASSERT_TRUE(pumpUntil([&] { return homeWindow() != 0 && server_.activeWindow() == homeWindow(); }))
        << "the home window never came to the front";
    // A person looks at it a moment before turning to another window; the launch's requests to bring it
    // forward are all answered by then.
    pumpFor(std::chrono::seconds(2));
  }
  // SIGTERM, as the session's end sends it, and the orderly shut-down awaited: it runs to its last step
  // and the process exits cleanly, whatever was still open (a fault on the way ends it otherwise).
  void stop() {
    if (!process_) return;
    (void)process_->sendSignal(SIGTERM);
    const auto ended = process_->waitForExit(foundation::testing::kWaitLimit);
    EXPECT_TRUE(ended && *ended) << "the application did not end after SIGTERM";
    if (ended && *ended) {
      EXPECT_EQ(**ended, (platform::ChildTermination{platform::ChildTermination::Kind::exited, 0}))
          << "the application's shut-down did not end in a clean exit (a sanitizer's report ends its log):\n"
          << foundation::testing::readTestFile(logPath());
      EXPECT_TRUE(awaitLog("terminated\\s*$", foundation::testing::kWaitLimit)) << "the shut-down stopped before its last step";
    }
    if (!ended || !*ended) (void)process_->sendSignal(SIGKILL), (void)process_->waitForExit(std::chrono::seconds(5));
    process_.reset();
  }
  // Whether it was started and has not ended since.
  bool running() const {
    if (!process_) return false;
    const auto ended = process_->waitForExit(std::chrono::milliseconds(0));
    return ended && !*ended;
  }
  std::uint32_t processID() const { return process_ ? std::uint32_t(process_->processID()) : 0; }

  bool awaitLog(const std::string& pattern, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) const {
    const std::regex expression(pattern);
    return pumpUntil([&] { return std::regex_search(foundation::testing::readTestFile(logPath()), expression); }, limit);
  }
  // What the stand-in runtime received, every line.
  std::string received() const { return foundation::testing::readTestFile(standInFolder() / "received.jsonl"); }
  // Its log, analytics and the desktop's logs, for a failure message.
  std::string diagnostics() const {
    return "application log:\n" + foundation::testing::readTestFile(logPath()) + "analytics:\n" + analytics() +
           session_.logs();
  }
  // The analytics events it has recorded, one JSON object a line.
  std::string analytics() const {
    return foundation::testing::readTestFile(dataHome() / "Corvane Talvo" / "Analytics" / "events.jsonl");
  }
  // Each status the application has read for a permission ("accessibility", "screen_capture") as it
  // changed, oldest first: "granted" or "not_granted".
  std::vector<std::string> permissionStatuses(const std::string& permission) const {
    const std::regex change("\"permission_type\":\"" + permission + "\",[^\\n]*?\"status\":\"([a-z_]+)\"");
    const std::string events = analytics();
    std::vector<std::string> statuses;
    for (auto found = std::sregex_iterator(events.begin(), events.end(), change); found != std::sregex_iterator();
         ++found) {
      statuses.push_back((*found)[1].str());
    }
    return statuses;
  }

  // The home window, shown; 0 while none shows.
  std::uint32_t homeWindow() const { return windowTitled("Corvane Talvo"); }
  // Its first window titled `title`, shown; 0 while none shows.
  std::uint32_t windowTitled(std::string_view title) const {
    for (const std::uint32_t window : server_.clientList()) {
      if (isOurs(window) && server_.text(window, "_NET_WM_NAME") == title && server_.frameOf(window)) return window;
    }
    return 0;
  }
  // Its windows straight under the root, viewable: its panels and overlays (its normal windows sit in the
  // window manager's frames).
  std::vector<std::uint32_t> ownPanels() const {
    std::vector<std::uint32_t> panels;
    for (const std::uint32_t window : server_.rootChildren()) {
      if (isOurs(window) && server_.frameOf(window)) panels.push_back(window);
    }
    return panels;
  }
  // The mascot's overlay: the small one of them.
  std::optional<std::uint32_t> mascotOverlay() const {
    for (const std::uint32_t window : ownPanels()) {
      if (const auto frame = server_.frameOf(window); frame && frame->width <= 120 && frame->height <= 120) return window;
    }
    return std::nullopt;
  }
  // The companion's panel: the wide one (its body 390 wide past its shadow margins, as tall as the
  // window it follows).
  std::optional<std::uint32_t> companionPanel() const {
    for (const std::uint32_t window : ownPanels()) {
      if (const auto frame = server_.frameOf(window); frame && frame->width > 300 && frame->height > 100) return window;
    }
    return std::nullopt;
  }
  bool isOurs(std::uint32_t window) const {
    return process_ && server_.cardinals(window, "_NET_WM_PID") == std::vector<std::uint32_t>{processID()};
  }

 private:
  const platform::testing::DesktopSession& session_;
  const ServerView& server_;
  const stand_ins::AccountServiceStandIn& accountService_;
  foundation::testing::TemporaryDirectory folders_;
  std::unique_ptr<platform::ChildProcess> process_;
  int launches_ = 0;
  std::vector<std::string> settings_;
};

}  // namespace wayfern::testing
