// Full-screen tiles on a desktop of their own (Xvfb, openbox): another application's window put in
// full screen by the window manager is in a full-screen space, the companion panel enters a tile of it
// on the monitor's right strip above the window, and the window leaving full screen takes the tile and
// posts the panel's will-exit and did-exit notifications, in that order.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"
#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/panels/companion_panel/macos_companion_panel.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

#include "app/companion/panels/mascot_overlay/display_tests/mascot_overlay_desktop.hpp"
#include "app/companion/panels/mascot_overlay/display_tests/overlay_desktop_test.hpp"

namespace fullscreen_tile_display_tests {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using namespace wayfern;
using wayfern::testing::ScreenFrame;

constexpr double kTileWidth = 430;

class FullscreenTileDisplayTest : public wayfern::testing::OverlayDesktopTest {
 protected:
  void SetUp() override {
    OverlayDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    auto spaces = X11FullscreenTileSpaces::open(desktop_.session->displayName());
    ASSERT_TRUE(spaces) << spaces.error();
    spaces_ = std::move(*spaces);
    auto panel = MacOSCompanionPanel::create({AppKitGlobalRect{{200, 200, 500, 600}},
                                              passthroughInsetsOf(MacOSCompanionPanelVisualMetrics::standard()),
                                              {gtk_label_new("Companion"), gtk_label_new("Tile"), nullptr},
                                              nullptr,
                                              &MacOSCompanionPanelVisualMetrics::standard(),
                                              [this] { return double(server().screenHeight()); },
                                              &registry_});
    ASSERT_TRUE(panel) << panel.error();
    panel_ = std::move(*panel);
    tile_ = spaces_->tilePanelFor(*panel_);
    bridge_.emplace(*spaces_, clock_, FullscreenTileOwnIdentity::ofThisProcess());
    tile_->onWillExitFullScreen = [this] {
      notices_.push_back("will-exit");
      bridge_->noteSystemExitBegan();
    };
    tile_->onDidExitFullScreen = [this] {
      notices_.push_back("did-exit");
      bridge_->noteDidExitFullScreen();
    };
  }
  void TearDown() override {
    bridge_.reset();
    tile_.reset();
    if (panel_) panel_->close();
    panel_.reset();
    spaces_.reset();
    target_.reset();
    wayfern::testing::pumpFor(100ms);
    if (HasFailure()) std::cerr << desktop_.session->logs();
  }

  wayfern::testing::ServerView& server() { return *desktop_.server; }

  // Turns the bridge's timers and GTK's main context together until `done` holds.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io_.restart();
      io_.run_for(2ms);
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    return true;
  }
  template <class Value>
  FullscreenTileResult<Value> run(boost::asio::awaitable<FullscreenTileResult<Value>> operation) {
    auto result = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    EXPECT_TRUE(runUntil([&] { return foundation::test_support::isReady(result); }, kWaitLimit));
    return result.get();
  }

  bool isFullscreen(std::uint32_t window) {
    const auto states = server().cardinals(window, "_NET_WM_STATE");
    const std::uint32_t fullscreen = server().atom("_NET_WM_STATE_FULLSCREEN");
    return std::find(states.begin(), states.end(), fullscreen) != states.end();
  }
  bool setFullscreen(std::uint32_t window, bool on) {
    std::ostringstream id;
    id << "0x" << std::hex << window;
    return wayfern::testing::runOnDesktop(*desktop_.session, "/usr/bin/wmctrl",
                                          {"-i", "-r", id.str(), "-b", std::string(on ? "add" : "remove") + ",fullscreen"});
  }
  // The window in full screen, covering the screen.
  void makeFullscreen(std::uint32_t window) {
    ASSERT_TRUE(setFullscreen(window, true));
    ASSERT_TRUE(runUntil([&] {
      const auto frame = server().frameOf(server().topLevelOf(window));
      return isFullscreen(window) && frame && frame->height == server().screenHeight();
    })) << "the window manager did not put the window in full screen";
    screenWidth_ = server().frameOf(server().topLevelOf(window))->width;
  }

  // Enters a tile beside `window`, which is in full screen, and checks where the panel went.
  void enterBeside(std::uint32_t window) {
    const auto entered = run(bridge_->enter(*tile_, window, kTileWidth));
    ASSERT_TRUE(entered.has_value()) << entered.error().code();
    EXPECT_EQ(bridge_->state().phase(), CompanionFullscreenTileBridgePhase::active);
    const std::uint32_t panelWindow = panel_->window().windowID();
    EXPECT_EQ(server().frameOf(panelWindow),
              (ScreenFrame{screenWidth_ - int(kTileWidth), 0, int(kTileWidth), server().screenHeight()}));
    EXPECT_GT(server().stackingIndexOf(panelWindow), server().stackingIndexOf(window));
    EXPECT_EQ(panel_->window().read().level, kScreenSaverWindowLevel);
    EXPECT_TRUE(tile_->hasFullScreenStyle());
  }

  void saveScreenshot(const std::string& name) {
    const char* directory = std::getenv("CT_FULLSCREEN_TILE_SCREENSHOTS");
    if (directory == nullptr) return;
    const std::string path = std::string(directory) + "/" + name + ".xwd";
    wayfern::testing::runOnDesktop(*desktop_.session, "/usr/bin/xwd", {"-root", "-silent", "-out", path});
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard keepRunning_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  OwnedWindowRegistry registry_;
  std::unique_ptr<X11FullscreenTileSpaces> spaces_;
  std::unique_ptr<MacOSCompanionPanel> panel_;
  std::unique_ptr<FullscreenTilePanel> tile_;
  std::optional<MacOSFullscreenTileBridge> bridge_;
  std::vector<std::string> notices_;
  int screenWidth_ = 0;
};

TEST_F(FullscreenTileDisplayTest, AnOrdinaryWindowHasNoFullScreenSpace) {
  const auto window = target_->openWindow("target", "Tile target");
  ASSERT_TRUE(window) << window.error();
  const auto entered = run(bridge_->enter(*tile_, *window, kTileWidth));
  ASSERT_FALSE(entered.has_value());
  EXPECT_EQ(entered.error(), MacOSFullscreenTileBridgeFailure::targetFullscreenSpaceUnavailable(*window));
  EXPECT_EQ(bridge_->state(), MacOSFullscreenTileBridgeState::inactive());
}

TEST_F(FullscreenTileDisplayTest, LeavingFullScreenPostsWillExitThenDidExitAndTheSystemExitCompletes) {
  const auto window = target_->openWindow("target", "Tile target");
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(target_->expectOk("fullscreen target"));
  ASSERT_TRUE(runUntil([&] { return isFullscreen(*window); }));
  makeFullscreen(*window);
  enterBeside(*window);
  saveScreenshot("tile-beside-target");

  ASSERT_TRUE(setFullscreen(*window, false));
  ASSERT_TRUE(runUntil([&] { return !notices_.empty(); })) << "no exit notification";
  EXPECT_EQ(notices_, (std::vector<std::string>{"will-exit", "did-exit"}));
  EXPECT_EQ(bridge_->state().phase(), CompanionFullscreenTileBridgePhase::systemExitPending);
  EXPECT_TRUE(bridge_->appKitDidExitFullscreenObserved());
  panel_->orderOut();
  const auto exited = run(bridge_->completeSystemExit(*tile_));
  ASSERT_TRUE(exited.has_value()) << exited.error().code();
  EXPECT_FALSE(*exited) << "the window's full-screen space outlived it";
  EXPECT_EQ(bridge_->state(), MacOSFullscreenTileBridgeState::inactive());
}

TEST_F(FullscreenTileDisplayTest, ClosingTheTileOrdersThePanelOutAndLeavesTheWindowInFullScreen) {
  const auto window = target_->openWindow("target", "Tile target");
  ASSERT_TRUE(window) << window.error();
  makeFullscreen(*window);
  enterBeside(*window);
  const auto closed = run(bridge_->close(*tile_));
  ASSERT_TRUE(closed.has_value()) << closed.error().code();
  EXPECT_EQ(bridge_->state(), MacOSFullscreenTileBridgeState::inactive());
  EXPECT_FALSE(panel_->window().read().isVisible);
  EXPECT_TRUE(isFullscreen(*window));
  EXPECT_EQ(bridge_->retainedOperationCount(), 0u);
  // A second tile for the same window starts afresh.
  panel_->orderFront();
  enterBeside(*window);
}

TEST_F(FullscreenTileDisplayTest, TheWindowClosingWhileTiledEndsItsSpaceLikeLeavingFullScreen) {
  const auto window = target_->openWindow("target", "Tile target");
  ASSERT_TRUE(window) << window.error();
  makeFullscreen(*window);
  enterBeside(*window);
  ASSERT_TRUE(target_->expectOk("close target"));
  ASSERT_TRUE(runUntil([&] { return notices_.size() == 2; })) << "no exit notification";
  EXPECT_EQ(notices_, (std::vector<std::string>{"will-exit", "did-exit"}));
  panel_->orderOut();
  const auto exited = run(bridge_->completeSystemExit(*tile_));
  ASSERT_TRUE(exited.has_value()) << exited.error().code();
  EXPECT_FALSE(*exited);
}

TEST_F(FullscreenTileDisplayTest, AMousepadWindowInFullScreenGetsATileAndLosesItOnLeaving) {
  const auto before = server().clientList();
  auto editor = platform::ChildProcess::spawn("/usr/bin/mousepad", {}, desktop_.session->clientEnvironment());
  ASSERT_TRUE(editor.has_value());
  const std::uint32_t window = wayfern::testing::newClientWindow(server(), before);
  ASSERT_NE(window, 0u) << "mousepad showed no window";
  makeFullscreen(window);
  enterBeside(window);
  saveScreenshot("tile-beside-mousepad");
  ASSERT_TRUE(setFullscreen(window, false));
  ASSERT_TRUE(runUntil([&] { return notices_.size() == 2; }));
  EXPECT_EQ(notices_, (std::vector<std::string>{"will-exit", "did-exit"}));
  const auto exited = run(bridge_->completeSystemExit(*tile_));
  ASSERT_TRUE(exited.has_value()) << exited.error().code();

}

TEST_F(FullscreenTileDisplayTest, ThePanelGoingWhileTheBridgeWaitsInsideEnteringEndsTheWaitWithAFailure) {
  const auto window = target_->openWindow("target", "Tile target");
  ASSERT_TRUE(window) << window.error();
  makeFullscreen(*window);
  auto entering = foundation::testing::futureOfAwaitable(io_.get_executor(), bridge_->enter(*tile_, *window, kTileWidth));
  const std::uint32_t panelWindow = panel_->window().windowID();
  // The panel took its width on the strip: the bridge waits for that frame to settle.
  ASSERT_TRUE(runUntil([&] {
    const auto frame = server().frameOf(panelWindow);
    return (frame && frame->width == int(kTileWidth)) || foundation::test_support::isReady(entering);
  }));
  ASSERT_FALSE(foundation::test_support::isReady(entering)) << "the bridge no longer waited";

  panel_.reset();  // as the presenter goes, with its panel
  ASSERT_TRUE(runUntil([&] { return foundation::test_support::isReady(entering); }, kWaitLimit));
  const auto entered = entering.get();
  ASSERT_FALSE(entered.has_value());
  EXPECT_EQ(entered.error(), MacOSFullscreenTileBridgeFailure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::tileFrame));
  EXPECT_EQ(tile_->windowNumber(), 0);
  EXPECT_FALSE(tile_->hasFullScreenStyle());
  EXPECT_FALSE(server().exists(panelWindow));
}

}  // namespace
}  // namespace fullscreen_tile_display_tests
