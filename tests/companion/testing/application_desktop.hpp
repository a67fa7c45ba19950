#pragma once
// The packaged application as a person runs it, on a desktop of the test's own (Xvfb, openbox, the
// session and accessibility buses with accessibility switched on, a status item watcher), beside
// mousepad, a Debian editor, signed in to the account service stand-in. Each suite starts the desktop
// in its SetUpTestSuite with `startDesktop`; each test has an application of its own (`app_`), which a
// fixture may point at one its suite keeps instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/account/credential_broker/macos_corvane_credential_store.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/debian_editor.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/status_notifier/testing/status_notifier_test_bus.hpp"
#include "stand_ins/account_service/account_service_stand_in.hpp"
#include "tests/companion/testing/packaged_application.hpp"

namespace wayfern::testing {

using namespace std::chrono_literals;

class ApplicationDesktop : public ::testing::Test {
 protected:
  static void startDesktop(int width, int height) {
    // The bus starts the accessibility bus launcher on demand, as a person's desktop does.
    auto session = platform::testing::DesktopSession::start(
        {.width = width,
         .height = height,
         .serviceDirectories = {foundation::testing::buildPath("ACCESSIBILITY_BUS_SERVICE_DIRECTORY")}});
    ASSERT_TRUE(session) << session.error();
    session_ = session->release();
    server_ = new ServerView(session_->displayName());
    // What a person's desktop settings do: accessibility on, so other applications' trees are read.
    ASSERT_TRUE(runOnDesktop(
        *session_, "/usr/bin/gdbus",
        {"call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
         "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"}));
    watcher_ = new platform::testing::TestWatcher(session_->sessionBusAddress());
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
  // Signed in as a person is after the sign-in: an unlocked default keyring of the session holds the
  // account service stand-in's token, and the application reaches the stand-in for its account.
  static void signIn() {
    ASSERT_TRUE(runOnDesktop(
        *session_, "/bin/sh", {"-c", "printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null"}));
    // The daemon registers on the bus after the command returns, and the bus starts no other in its place.
    ASSERT_TRUE(runOnDesktop(*session_, "/usr/bin/gdbus", {"wait", "--session", "--timeout", "30", "org.freedesktop.secrets"}))
        << "the session's keyring daemon did not come onto its bus";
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
    if (::testing::Test::HasFailure() && app_->processID() != 0) std::cerr << app_->diagnostics();
  }

  std::filesystem::path dataHome() const { return app_->dataHome(); }
  std::filesystem::path standInFolder() const { return app_->standInFolder(); }
  std::filesystem::path logPath() const { return app_->logPath(); }
  std::filesystem::path bindingFile() const { return app_->bindingFile(); }

  // The stand-in runtime answers every turn; its threads outlive a restart of the application.
  void writeScenario() const {
    app_->writeScenario(R"({"conversations": {"reply": ["Hello from the stand-in runtime."]}})");
  }
  void writeSettings(std::string_view bytes) const { app_->writeSettings(bytes); }
  void launchApplication() { app_->launch(); }
  void stopApplication() { app_->stop(); }
  std::uint32_t applicationProcessID() const { return app_->processID(); }
  std::vector<std::string> permissionStatuses(const std::string& permission) const {
    return app_->permissionStatuses(permission);
  }
  bool awaitLog(const std::string& pattern, std::chrono::milliseconds limit = foundation::testing::kWaitLimit) const {
    return app_->awaitLog(pattern, limit);
  }

  // mousepad on the desktop, its window active.
  std::unique_ptr<DebianEditor> startEditor() {
    auto editor = std::make_unique<DebianEditor>();
    editor->start({session_, server_}, {"--disable-server"});
    return editor;
  }
  // mousepad's window put where the home window leaves part of it in sight: its frame's right edge at the
  // screen's (the companion makes its room by moving it).
  // Without xdotool's --sync, which waits for a change that a window already in place never makes.
  void placeBesideTheHomeWindow(std::uint32_t window) const {
    const std::string id = std::to_string(window);
    ASSERT_TRUE(runOnDesktop(*session_, "/usr/bin/xdotool", {"windowsize", id, "700", "520"}));
    ASSERT_TRUE(runOnDesktop(*session_, "/usr/bin/xdotool", {"windowmove", id, "880", "300"}));
    const auto placed = [&] {
      const auto client = server_->frameOf(window);
      const auto frame = outerFrameOf(window);
      return client && frame && client->width == 700 && client->height == 520 && frame->x == 880 && frame->y == 300;
    };
    ASSERT_TRUE(pumpUntil(placed, foundation::testing::kWaitLimit)) << "the window stayed at " << outerFrameOf(window).value_or(ScreenFrame{})
                                        << ", not at (880, 300) 700 x 520 inside its frame";
  }
  // As a person brings it to the front: a click on its title bar, where no other window covers it (the
  // home window, placed by the window manager beside wherever the editor started, may cover part of it).
  void activate(std::uint32_t window) const {
    const auto frame = outerFrameOf(window);
    ASSERT_TRUE(frame);
    const auto point = uncoveredTitleBarPoint(window);
    if (!point) screenshot("title-bar-covered.png");
    ASSERT_TRUE(point) << "other windows cover the title bar of " << window << " (frame " << *frame << ")";
    ASSERT_TRUE(clickAt(point->first, point->second));
    const bool active = pumpUntil([&] { return server_->activeWindow() == window; });
    if (!active) screenshot("not-activated.png");
    ASSERT_TRUE(active) << "a click on its title bar at " << point->first << ", " << point->second << " (frame "
                        << *frame << ") did not activate " << window << ": active " << server_->activeWindow();
  }
  // The rightmost point of the title bar, clear of its buttons, that no window stacked above its frame
  // covers; none when they cover all of it.
  std::optional<std::pair<int, int>> uncoveredTitleBarPoint(std::uint32_t window) const {
    const std::uint32_t topLevel = server_->topLevelOf(window);
    const auto frame = server_->frameOf(topLevel);
    if (!frame) return std::nullopt;
    std::vector<ScreenFrame> above;
    const auto stacked = server_->rootChildren();
    for (auto child = std::ranges::find(stacked, topLevel); child != stacked.end(); ++child) {
      if (*child == topLevel) continue;
      if (const auto shown = server_->frameOf(*child)) above.push_back(*shown);
    }
    const int y = frame->y + 8;
    for (int x = frame->x + frame->width - 120; x >= frame->x + 40; x -= 10) {
      const bool covered = std::ranges::any_of(above, [&](const ScreenFrame& other) {
        return x >= other.x && x < other.x + other.width && y >= other.y && y < other.y + other.height;
      });
      if (!covered) return std::pair{x, y};
    }
    return std::nullopt;
  }

  std::vector<std::uint32_t> ownPanels() const { return app_->ownPanels(); }
  std::optional<std::uint32_t> mascotOverlay() const { return app_->mascotOverlay(); }
  std::optional<std::uint32_t> companionPanel() const { return app_->companionPanel(); }
  // The window manager's frame around a client window.
  std::optional<ScreenFrame> outerFrameOf(std::uint32_t window) const {
    return server_->frameOf(server_->topLevelOf(window));
  }

  // The mascot sitting on the top edge of `window`'s frame, shown where a click at its centre lands on it.
  bool mascotSitsOn(std::uint32_t window, std::optional<ScreenFrame>* overlayFrame = nullptr) const {
    const auto overlay = mascotOverlay();
    const auto frame = outerFrameOf(window);
    if (!overlay || !frame) return false;
    const auto figure = server_->frameOf(*overlay);
    if (overlayFrame) *overlayFrame = figure;
    return figure && figure->x >= frame->x - 8 && figure->x + figure->width <= frame->x + frame->width + 8 &&
           figure->y < frame->y && figure->y + figure->height > frame->y &&
           takesClicksAt(*overlay, figure->width / 2, figure->height / 2);
  }
  // Without a compositing manager the overlay's shape follows what it has drawn, and is empty before its
  // first drawing: a press there goes to the window below.
  bool takesClicksAt(std::uint32_t window, int x, int y) const {
    const auto covers = [&](xcb_shape_sk_t kind) {
      return std::ranges::any_of(server_->shape(window, kind), [&](const xcb_rectangle_t& part) {
        return x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
      });
    };
    return covers(XCB_SHAPE_SK_BOUNDING) && covers(XCB_SHAPE_SK_INPUT);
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

  // The centre on the screen of the application's first sensitive accessible of `role` and `name`, found
  // over AT-SPI as a screen reader finds it, placed in `window` (GTK 4 gives only window coordinates
  // under X11, so the window's origin is added); none when none shows within the wait and three looks.
  std::optional<std::pair<int, int>> accessibleCentre(std::uint32_t window, const std::string& role,
                                                      const std::string& name) const {
    const auto origin = server_->frameOf(window);
    if (!origin) return std::nullopt;
    std::optional<std::pair<int, int>> centre;
    std::string why;
    int looks = 0;
    const auto look = [&] {
      ++looks;
      const auto printed = outputOnDesktop(
          *session_, "/usr/bin/python3",
          {foundation::testing::buildPath("CT_ACCESSIBLE_CENTRE"), std::to_string(app_->processID()), role, name}, &why);
      int x = 0, y = 0;
      if (printed && std::sscanf(printed->c_str(), "%d %d", &x, &y) == 2) centre = std::pair{origin->x + x, origin->y + y};
      return centre.has_value();
    };
    // Each look starts a python that walks the tree over the bus, seconds on a loaded machine: however long
    // they take, the first look, perhaps made before the panel's tree was whole, is not the last.
    constexpr int kLeastLooks = 3;
    while (!pumpUntil(look, foundation::testing::kWaitLimit) && looks < kLeastLooks) {
    }
    if (!centre) std::cerr << "no " << role << " \"" << name << "\" in the application's window " << window << ": " << why << "\n";
    return centre;
  }
  bool clickAccessible(std::uint32_t window, const std::string& role, const std::string& name) const {
    const auto centre = accessibleCentre(window, role, name);
    return centre && clickAt(centre->first, centre->second);
  }

  // Whether the panel's body, as the X server shows it, holds its page: the page's background (the light
  // theme's #f7f5f1) over much of it, and its text and controls in many shades. A panel mapped but not
  // drawn yet shows what lies under it, a drawn one without its page is blank. Sampled clear of the
  // shadow margins and the header.
  bool bodyShowsPage(const ScreenFrame& panel) const {
    const ScreenPixels screen(*session_);
    std::set<std::uint32_t> shades;
    int samples = 0, background = 0;
    for (int y = panel.y + 90; y < panel.y + panel.height - 40; y += 2) {
      for (int x = panel.x + 24; x < panel.x + panel.width - 24; x += 2) {
        const auto pixel = screen.at(x, y);
        if (!pixel) continue;
        shades.insert(*pixel);
        ++samples;
        background += *pixel == 0xf7f5f1;
      }
    }
    return shades.size() >= 32 && background * 4 >= samples;
  }
  bool clickAt(int x, int y, int button = 1) const { return pressAt(*session_, x, y, button); }
  bool typeText(const std::string& text) const {
    return runOnDesktop(*session_, "/usr/bin/xdotool", {"type", "--delay", "20", text});
  }
  bool pressKeys(const std::string& keys) const {
    return runOnDesktop(*session_, "/usr/bin/xdotool", {"key", keys});
  }

  std::string received() const { return app_->received(); }

  void screenshot(const std::string& name) const { testing::screenshot(*session_, name, app_->folder()); }

  static platform::testing::DesktopSession* session_;
  static ServerView* server_;
  static platform::testing::TestWatcher* watcher_;
  static stand_ins::AccountServiceStandIn* accountService_;
  PackagedApplication ownApplication_{*session_, *server_, *accountService_};
  // The application the helpers act on.
  PackagedApplication* app_ = &ownApplication_;
};

inline platform::testing::DesktopSession* ApplicationDesktop::session_ = nullptr;
inline ServerView* ApplicationDesktop::server_ = nullptr;
inline platform::testing::TestWatcher* ApplicationDesktop::watcher_ = nullptr;
inline stand_ins::AccountServiceStandIn* ApplicationDesktop::accountService_ = nullptr;

}  // namespace wayfern::testing
