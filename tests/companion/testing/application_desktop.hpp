#pragma once
// The packaged application as a person runs it, on a desktop of the test's own (Xvfb, openbox, the
// session and accessibility buses with accessibility switched on, a status item watcher), beside
// mousepad, a Debian editor: the program is a process of its own, started and restarted over the same
// folders, and what it does is read from the X server, its log, the binding file and what the stand-in
// runtime received; signed in to the account service stand-in.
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

#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/child_process.hpp"
#include "platform/sanitizer_environment.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"

namespace wayfern::companion_entrances {

using namespace std::chrono_literals;
using wayfern::testing::ScreenFrame;

class ApplicationDesktop : public ::testing::Test {
 protected:
  static constexpr int kScreenWidth = 1600;

  static void SetUpTestSuite() {
    auto session = platform::testing::DesktopSession::start({.width = kScreenWidth, .height = 1000});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();
    server_ = new wayfern::testing::ServerView(session_->displayName());
    // What a person's desktop settings do: accessibility on, so other applications' trees are read.
    ASSERT_TRUE(wayfern::testing::runOnDesktop(
        *session_, "/usr/bin/gdbus",
        {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
         "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"}));
    watcher_ = new platform::testing::TestWatcher(session_->sessionBusAddress());
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
  // Signed in as a person is after the sign-in: an unlocked default keyring of the session holds the
  // account service stand-in's token, and the application reaches the stand-in for its account.
  static void signIn() {
    ASSERT_TRUE(wayfern::testing::runOnDesktop(
        *session_, "/bin/sh", {"-c", "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null"}));
    // The keychain of this process talks to the session's bus from now on.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session_->sessionBusAddress().c_str(), 1);
    MacOSCorvaneCredentialStore credentials(std::make_shared<platform::SecretServiceKeychain>(),
                                            std::string(kCorvaneCredentialProductionAccount));
    const auto saved = credentials.saveCredential(
        {std::string(stand_ins::AccountServiceStandIn::kIssuedAccessToken), std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(saved) << "the session's keyring did not keep the credential";
    accountService_ = new stand_ins::AccountServiceStandIn();
  }
  static void TearDownTestSuite() {
    delete accountService_;
    accountService_ = nullptr;
    delete watcher_;
    watcher_ = nullptr;
    delete server_;
    server_ = nullptr;
    delete session_;
    session_ = nullptr;
  }

  ~ApplicationDesktop() override {
    stopApplication();
    if (::testing::Test::HasFailure()) {
      std::cerr << "application log:\n" << foundation::testing::readTestFile(logPath()) << "analytics:\n"
                << foundation::testing::readTestFile(dataHome() / "Corvane Talvo" / "Analytics" / "events.jsonl")
                << session_->logs();
    }
  }

  std::filesystem::path dataHome() const { return folders_.path() / "XDG_DATA_HOME"; }
  std::filesystem::path standInFolder() const {
    return dataHome() / "Corvane Talvo" / "AgentRuntime" / "VadedHome" / "stand-in";
  }
  std::filesystem::path logPath() const { return folders_.path() / ("application-" + std::to_string(launches_) + ".log"); }
  std::filesystem::path bindingFile() const {
    return dataHome() / "Corvane Talvo" / "Windowing" / "thread-window-bindings-v1.json";
  }

  // The stand-in runtime answers every turn; its threads outlive a restart of the application.
  void writeScenario() const {
    foundation::testing::writeTestFile(standInFolder() / "scenario.json",
                                       R"({"conversations": {"reply": ["Hello from the stand-in runtime."]}})");
  }

  // A settings file as the application's store keeps it: the folders 0700 and the file 0600. The store
  // refuses a folder or a file that others may read, and then uses none of its values.
  void writeSettings(std::string_view bytes) const {
    const auto folder = dataHome() / "Corvane Talvo" / "Settings";
    std::filesystem::create_directories(folder);
    for (const auto& privateFolder : {folder.parent_path(), folder}) {
      std::filesystem::permissions(privateFolder, std::filesystem::perms::owner_all);
    }
    const auto file = folder / "settings-v1.json";
    foundation::testing::writeTestFile(file, bytes);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // Starts the packaged program and waits until its agent runtime is ready.
  void launchApplication() {
    stopApplication();
    ++launches_;
    std::vector<std::string> environment = session_->clientEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
      environment.push_back(std::string(name) + "=" + (folders_.path() / name).string());
    }
    environment.push_back("LANG=C.UTF-8");
    environment.push_back("CORVANE_TALVO_SERVICE_BASE_URL=http://127.0.0.1:9");
    // The build's web origin, routed to the account service stand-in, whose authority it trusts.
    environment.push_back("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CONNECT_TO=" + std::string(CT_WEB_ORIGIN_HOST) + ":443:127.0.0.1:" +
                          std::to_string(accountService_->port()));
    environment.push_back("CORVANE_TALVO_DEVELOPMENT_ACCOUNT_CA_FILE=" +
                          stand_ins::AccountServiceStandIn::certificateAuthorityFile());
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
    application_ = std::make_unique<platform::ChildProcess>(std::move(*started));
    ASSERT_TRUE(awaitLog(R"(agent runtime ready)", 30s)) << foundation::testing::readTestFile(logPath());
    // The home window comes to the front once the window manager has mapped it.
    ASSERT_TRUE(wayfern::testing::pumpUntil(
        [&] {
          const auto active = server_->activeWindow();
          return active != 0 && server_->cardinals(active, "_NET_WM_PID") == std::vector<std::uint32_t>{applicationProcessID()};
        },
        20s))
        << "the home window never came to the front";
    // A person looks at it a moment before turning to another window; the launch's requests to bring it
    // forward are all answered by then.
    wayfern::testing::pumpFor(2s);
  }
  // SIGTERM, as the session's end sends it, and the orderly shut-down awaited.
  void stopApplication() {
    if (!application_) return;
    (void)application_->sendSignal(SIGTERM);
    const auto ended = application_->waitForExit(15s);
    EXPECT_TRUE(ended && *ended) << "the application did not end within 15 s of SIGTERM";
    if (!ended || !*ended) (void)application_->sendSignal(SIGKILL), (void)application_->waitForExit(5s);
    application_.reset();
  }
  std::uint32_t applicationProcessID() const { return application_ ? std::uint32_t(application_->processID()) : 0; }

  bool awaitLog(const std::string& pattern, std::chrono::milliseconds limit = 20s) const {
    const std::regex expression(pattern);
    return wayfern::testing::pumpUntil(
        [&] { return std::regex_search(foundation::testing::readTestFile(logPath()), expression); }, limit);
  }

  // mousepad on the desktop, its window active.
  std::unique_ptr<wayfern::testing::DebianEditor> startEditor() {
    auto editor = std::make_unique<wayfern::testing::DebianEditor>();
    editor->start({session_, server_}, {"--disable-server"});
    return editor;
  }
  // mousepad's window put where the home window leaves part of it in sight: its frame's right edge at the
  // screen's (the companion makes its room by moving it).
  void placeBesideTheHomeWindow(std::uint32_t window) const {
    const std::string id = std::to_string(window);
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", {"windowsize", "--sync", id, "700", "520"}));
    ASSERT_TRUE(wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", {"windowmove", "--sync", id, "880", "300"}));
  }
  // As a person brings it to the front: a click on its title bar, where no other window covers it.
  void activate(std::uint32_t window) const {
    const auto frame = outerFrameOf(window);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(clickAt(frame->x + frame->width - 120, frame->y + 8));
    const bool active = wayfern::testing::pumpUntil([&] { return server_->activeWindow() == window; }, 10s);
    if (!active) screenshot("not-activated.png");
    ASSERT_TRUE(active) << "a click on its title bar at " << frame->x + frame->width - 120 << ", " << frame->y + 8 << " (frame " << *frame << ") did not activate " << window << ": active " << server_->activeWindow();
  }

  // The application's windows straight under the root, viewable: its panels and overlays (its normal
  // windows sit in the window manager's frames).
  std::vector<std::uint32_t> ownPanels() const {
    std::vector<std::uint32_t> panels;
    for (const std::uint32_t window : server_->rootChildren()) {
      if (server_->cardinals(window, "_NET_WM_PID") == std::vector<std::uint32_t>{applicationProcessID()} &&
          server_->frameOf(window)) {
        panels.push_back(window);
      }
    }
    return panels;
  }
  // The mascot's overlay: the small one of them.
  std::optional<std::uint32_t> mascotOverlay() const {
    for (const std::uint32_t window : ownPanels()) {
      if (const auto frame = server_->frameOf(window); frame && frame->width <= 120 && frame->height <= 120) return window;
    }
    return std::nullopt;
  }
  // The companion's panel: the tall one.
  std::optional<std::uint32_t> companionPanel() const {
    for (const std::uint32_t window : ownPanels()) {
      if (const auto frame = server_->frameOf(window); frame && frame->height > 300) return window;
    }
    return std::nullopt;
  }
  // The window manager's frame around a client window.
  std::optional<ScreenFrame> outerFrameOf(std::uint32_t window) const {
    return server_->frameOf(server_->topLevelOf(window));
  }

  // The mascot sitting on the top edge of `window`'s frame.
  bool mascotSitsOn(std::uint32_t window, std::optional<ScreenFrame>* overlayFrame = nullptr) const {
    const auto overlay = mascotOverlay();
    const auto frame = outerFrameOf(window);
    if (!overlay || !frame) return false;
    const auto figure = server_->frameOf(*overlay);
    if (overlayFrame) *overlayFrame = figure;
    return figure && figure->x >= frame->x - 8 && figure->x + figure->width <= frame->x + frame->width + 8 &&
           figure->y < frame->y && figure->y + figure->height > frame->y;
  }
  // The companion panel beside `window`: its body (past the left shadow margin of 16) at the frame's right edge.
  bool panelBeside(std::uint32_t window, std::optional<ScreenFrame>* panelFrame = nullptr) const {
    const auto panel = companionPanel();
    const auto frame = outerFrameOf(window);
    if (!panel || !frame) return false;
    const auto shown = server_->frameOf(*panel);
    if (panelFrame) *panelFrame = shown;
    return shown && std::abs(shown->x + 16 - (frame->x + frame->width)) <= 8 && shown->y < frame->y + frame->height &&
           shown->y + shown->height > frame->y;
  }

  bool clickAt(int x, int y, int button = 1) const { return wayfern::testing::pressAt(*session_, x, y, button); }
  bool typeText(const std::string& text) const {
    return wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", {"type", "--delay", "20", text});
  }
  bool pressKeys(const std::string& keys) const {
    return wayfern::testing::runOnDesktop(*session_, "/usr/bin/xdotool", {"key", keys});
  }

  // What the stand-in runtime received, every line.
  std::string received() const { return foundation::testing::readTestFile(standInFolder() / "received.jsonl"); }

  void screenshot(const std::string& name) const {
    wayfern::testing::screenshot(*session_, name, folders_.path());
  }

  static platform::testing::DesktopSession* session_;
  static wayfern::testing::ServerView* server_;
  static platform::testing::TestWatcher* watcher_;
  static stand_ins::AccountServiceStandIn* accountService_;
  foundation::testing::TemporaryDirectory folders_;
  std::unique_ptr<platform::ChildProcess> application_;
  int launches_ = 0;
};

inline platform::testing::DesktopSession* ApplicationDesktop::session_ = nullptr;
inline wayfern::testing::ServerView* ApplicationDesktop::server_ = nullptr;
inline platform::testing::TestWatcher* ApplicationDesktop::watcher_ = nullptr;
inline stand_ins::AccountServiceStandIn* ApplicationDesktop::accountService_ = nullptr;

}  // namespace wayfern::companion_entrances
