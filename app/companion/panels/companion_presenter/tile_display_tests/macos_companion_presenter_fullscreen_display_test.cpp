// The companion presenter's full-screen tiles: the real panel on a desktop of its own (Xvfb, openbox, the
// accessibility bus) beside the desktop target program, the tile bridge working against the simulated
// tile server (the window server's tile interface, which X11 does not have) on a virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge.hpp"
#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_server.hpp"
#include "app/companion/fullscreen_tiles_x11/x11_fullscreen_tile_spaces.hpp"
#include "app/companion/panels/companion_presenter/macos_companion_presenter.hpp"
#include "app/companion/panels/companion_presenter/testing/presenter_test_companion.hpp"
#include "app/windows/accessibility_source/accessibility_call_lane.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_server_source/sky_light_window_managed_display_source.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

// Last: GDK's X11 header brings Xlib's macros.
#include <gdk/x11/gdkx.h>

#include "app/companion/panels/mascot_overlay/display_tests/target_window_desktop_test.hpp"

namespace wayfern {
namespace companion_presenter_tile_tests {

using namespace std::chrono_literals;
using testing::ScreenFrame;
using Failure = CompanionPresentationFailure;
using Tile = CompanionFullscreenTileFailure;
using Phase = CompanionFullscreenTileBridgePhase;

constexpr std::uint64_t kParentSpace = 55;
constexpr int kPanelWidth = 430;
constexpr int kPanelHeight = 600;

// Public: the cases' tables reach the fixture through a reference.
class CompanionPresenterTileTest : public testing::TargetWindowDesktopTest {
 public:
  void SetUp() override {
    TargetWindowDesktopTest::SetUp();
    if (HasFatalFailure()) return;
    const auto processID = server().cardinals(targetWindow_, "_NET_WM_PID");
    ASSERT_EQ(processID.size(), 1u);
    companion_.emplace(targetWindow_, std::int32_t(processID[0]));
    makePresenter();
  }
  // A fresh presenter over a fresh simulated tile server in which the target is full screen.
  void makePresenter() {
    resetPresenter();
    tiles_ = std::make_unique<SimulatedFullscreenTileServer>(ownProcess());
    tiles_->placeFullscreenWindow(targetWindow_, kParentSpace);
    makePresenterOver(*tiles_, virtualClock_, [this](MacOSCompanionPanel& panel) {
      tilePanel_ = tiles_->makePanel(panel.window().windowID());
      if (scriptTilePanel_) scriptTilePanel_(*tilePanel_);
      return tilePanel_;
    });
  }
  // A fresh presenter over the tile spaces emulated on the X server, on the system's clock.
  void makePresenterOnTheXServer() {
    resetPresenter();
    auto spaces = X11FullscreenTileSpaces::open(desktop_.session->displayName());
    ASSERT_TRUE(spaces) << spaces.error();
    x11Tiles_ = std::move(*spaces);
    makePresenterOver(*x11Tiles_, systemClock_, [this](MacOSCompanionPanel& panel) {
      return std::shared_ptr<FullscreenTilePanel>(x11Tiles_->tilePanelFor(panel));
    });
  }
  void resetPresenter() {
    presenter_.reset();
    bridge_.reset();
    tilePanel_.reset();
    scriptTilePanel_ = nullptr;
    exitsBegun_ = 0;
  }
  void makePresenterOver(FullscreenTileSpaces& spaces, foundation::Clock& clock,
                         std::function<std::shared_ptr<FullscreenTilePanel>(MacOSCompanionPanel&)> tilePanelOf) {
    clock_ = &clock;
    bridge_ = std::make_shared<MacOSFullscreenTileBridge>(spaces, clock, FullscreenTileOwnIdentity{ownProcess(), "corvane-talvo"});
    presenter_ = std::make_unique<MacOSCompanionPresenter>(MacOSCompanionPresenterConfiguration{
        companion_->gate,
        {gtk_label_new("Companion"), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), nullptr},
        {nullptr,
         std::make_shared<CGWindowOrderQuery>(io_.get_executor(), blockingAccessibilityCallLanes(orderPool_)(),
                                              applications_, *clock_),
         std::make_shared<SkyLightWindowManagedDisplaySource>(applications_),
         std::make_shared<ScreenDesktopTopologyProvider>(applications_), {}, bridge_, [this] { return screenHeight(); },
         &registry_, nullptr, std::move(tilePanelOf)}});
    presenter_->setInteractionHandler([this](const CompanionPanelInteraction& interaction) {
      if (std::holds_alternative<CompanionPanelInteraction::fullscreenTileExitBegan>(interaction.value)) ++exitsBegun_;
    });
  }
  void TearDown() override {
    resetPresenter();
    x11Tiles_.reset();
    TargetWindowDesktopTest::TearDown();
  }

  static std::int32_t ownProcess() { return std::int32_t(::getpid()); }
  CompanionSurfaceDirective tileDirective(std::uint64_t sequence) const {
    return companion_->directive(sequence, AppKitGlobalRect{{1490, 0, double(kPanelWidth), double(kPanelHeight)}});
  }
  SurfaceCommandID command(std::uint64_t sequence) const { return companion_->command(sequence); }
  Phase phase() const { return presenter_->fullscreenTileBridgePhase(); }
  bool panelShows() const { return presenter_->ownedPanel()->window().read().isVisible; }

  // Runs the main context and GTK until the operation ends; on the virtual clock, moving it 5 ms at a time.
  // `meanwhile` runs once the operation first waits.
  template <class T>
  T finish(boost::asio::awaitable<T> operation, const std::function<void()>& meanwhile = nullptr) {
    auto future = foundation::testing::futureOfAwaitable(io_.get_executor(), std::move(operation));
    const auto ready = [&] { return future.wait_for(0s) == std::future_status::ready; };
    const auto turn = [this] {
      io_.restart();
      io_.poll();
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    };
    const auto start = clock_->now();
    turn();
    if (meanwhile && !ready()) meanwhile();
    while (!ready()) {
      if (clock_->now() - start > 10s) throw std::runtime_error("the tile operation did not end within 10 s");
      if (clock_ == &virtualClock_) {
        virtualClock_.advance(5ms, turn);
      } else {
        turn();
        g_usleep(2000);
      }
    }
    return future.get();
  }
  CompanionPresentationStep enterTile(std::uint64_t sequence) {
    return finish(presenter_->applyFullscreenTileDirective(tileDirective(sequence)));
  }

  boost::asio::io_context io_;
  foundation::test_support::PollGuard keepPolling_{io_.get_executor()};
  foundation::VirtualClock virtualClock_;
  foundation::SystemClock systemClock_;
  foundation::Clock* clock_ = &virtualClock_;
  foundation::BlockingExecutor orderPool_{1};
  std::unique_ptr<X11FullscreenTileSpaces> x11Tiles_;
  std::unique_ptr<SimulatedFullscreenTileServer> tiles_;
  // Kept by the test too, so that it can be looked at after the presenter let it go.
  std::shared_ptr<SimulatedFullscreenTilePanel> tilePanel_;
  std::function<void(SimulatedFullscreenTilePanel&)> scriptTilePanel_;  // applied to the next tile panel made
  std::shared_ptr<MacOSFullscreenTileBridge> bridge_;
  OwnedWindowRegistry registry_;
  std::optional<testing::PresenterTestCompanion> companion_;
  std::unique_ptr<MacOSCompanionPresenter> presenter_;
  int exitsBegun_ = 0;
};

TEST_F(CompanionPresenterTileTest, AFullScreenDirectiveEntersATileAndLaterOnesOnlyTakeTheDirective) {
  ASSERT_TRUE(enterTile(1));
  EXPECT_EQ(phase(), Phase::active);
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, command(1));
  ASSERT_EQ(tiles_->creations().size(), 1u);
  EXPECT_EQ(tiles_->creations()[0].fullScreenWindowNumber, std::int64_t(presenter_->ownedPanel()->window().windowID()));
  EXPECT_EQ(presenter_->ownedPanel()->shadowAppearanceState()->presentationMode(), CompanionPresentationMode::fullscreenTile);
  EXPECT_EQ(presenter_->visibleContentWidth(CompanionPresentationMode::fullscreenTile), double(kPanelWidth));
  // Re-assertion belongs to the desktop: nothing to do in a tile.
  EXPECT_EQ(finish(presenter_->reassertDesktopPresentation()), CompanionDesktopReassertionOutcome{});

  const std::size_t serverCalls = tiles_->callCount();
  const MacOSCompanionPanel* panel = presenter_->ownedPanel();
  ASSERT_TRUE(enterTile(2));
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, command(2));
  EXPECT_EQ(presenter_->ownedDirective()->commandID, command(2));
  EXPECT_EQ(presenter_->ownedPanel(), panel);
  EXPECT_EQ(tiles_->callCount(), serverCalls);

  // The panel hidden meanwhile: refused, the cursor kept.
  presenter_->ownedPanel()->orderOut();
  const auto hidden = enterTile(3);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error(), (Failure{Failure::visiblePanelMissing{command(3)}}));
  EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, command(2));
}

// Each failure leaves the cursor where it was, so the same command can be sent again; a failed entry is
// cleaned up at once, and a clean-up that fails too is reported with it.
TEST_F(CompanionPresenterTileTest, RefusedAndFailedEntriesKeepTheCursorAndCleanUpTheTile) {
  struct Case {
    const char* name;
    std::function<void(CompanionPresenterTileTest&, CompanionSurfaceDirective&)> arrange;
    std::function<Failure(CompanionPresenterTileTest&)> failure;
    Phase phaseAfter;
    bool tileLeftBehind;
  };
  const Case cases[] = {
      {"a directive on the floating overlay layer",
       [](auto&, auto& d) { d.layer = SurfaceLayerIntent::floatingOverlay; },
       [](auto& t) { return Failure::unsupportedLayer{t.command(1), SurfaceLayerIntent::floatingOverlay}; }, Phase::inactive,
       false},
      {"a target on an ordinary desktop",
       [](auto& t, auto&) { t.tiles_->setSpaceType(kParentSpace, 0); },
       [](auto& t) { return Failure::fullscreenTile{t.command(1), Tile::targetFullscreenSpaceUnavailable{}}; },
       Phase::inactive, false},
      {"a tile that never shows, cleaned up",
       [](auto& t, auto&) { t.tiles_->script.queriesBeforeTileListed = kFullscreenTileEffectNever; },
       [](auto& t) { return Failure::fullscreenTile{t.command(1), Tile::enterPostconditionTimedOut{}}; }, Phase::inactive,
       false},
      {"a tile the panel never fills, and that never goes",
       [](auto& t, auto&) {
         t.scriptTilePanel_ = [](SimulatedFullscreenTilePanel& panel) {
           panel.script.tileFrames.assign(100, AppKitGlobalRect{{1490, 0, 0, 0}});
         };
         t.tiles_->script.queriesBeforeTileDestroyed = kFullscreenTileEffectNever;
       },
       [](auto& t) {
         return Failure::fullscreenTileEntryCleanup{t.command(1), Tile::enterPostconditionTimedOut{},
                                                    Tile::destructionPostconditionTimedOut{}};
       },
       Phase::closing, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePresenter();
    CompanionSurfaceDirective directive = tileDirective(1);
    c.arrange(*this, directive);
    const auto entered = finish(presenter_->applyFullscreenTileDirective(directive));
    ASSERT_FALSE(entered);
    EXPECT_EQ(entered.error(), c.failure(*this));
    EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, std::nullopt);
    EXPECT_EQ(phase(), c.phaseAfter);
    EXPECT_EQ(!tiles_->creations().empty() && tiles_->tileExists(901), c.tileLeftBehind);
  }
}

TEST_F(CompanionPresenterTileTest, TheSystemLeavingFullScreenOrdersThePanelOutAndTheExitTellsWhetherTheSpaceStayed) {
  struct Case {
    const char* name;
    bool exitRequestedFirst;  // the coordinator asked to leave before the system did
    bool spaceRetained;
    CompanionFullscreenTileExitEvidence evidence;
  };
  const Case cases[] = {
      {"the space removed", false, false, CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved},
      {"the space retained", false, true, CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRetained},
      {"an exit requested first", true, false, CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePresenter();
    ASSERT_TRUE(enterTile(1));
    ASSERT_TRUE(panelShows());
    if (c.exitRequestedFirst) {
      // Only the state moves: the panel stays until the system leaves full screen.
      ASSERT_TRUE(presenter_->requestFullscreenTileExit(companion_->exitRequest()));
      EXPECT_EQ(phase(), Phase::systemExitPending);
      EXPECT_TRUE(panelShows());
      EXPECT_EQ(exitsBegun_, 0);
    }
    // Will-exit, then did-exit: each orders the panel out and tells the coordinator.
    tiles_->endFullscreen(kParentSpace, c.spaceRetained);
    EXPECT_EQ(phase(), Phase::systemExitPending);
    EXPECT_TRUE(bridge_->appKitDidExitFullscreenObserved());
    EXPECT_FALSE(panelShows());
    EXPECT_EQ(exitsBegun_, 2);
    // An exit request now changes nothing.
    EXPECT_TRUE(presenter_->requestFullscreenTileExit(companion_->exitRequest()));
    EXPECT_EQ(phase(), Phase::systemExitPending);
    const auto dismissedEarly = presenter_->dismiss();
    ASSERT_FALSE(dismissedEarly);
    EXPECT_EQ(dismissedEarly.error(), (Failure{Failure::fullscreenTile{command(1), Tile::activeTileMissing{}}}));

    EXPECT_EQ(finish(presenter_->awaitFullscreenTileExit()), c.evidence);
    EXPECT_EQ(phase(), Phase::inactive);
    ASSERT_TRUE(presenter_->dismiss());
    EXPECT_EQ(presenter_->ownedPanel(), nullptr);
    EXPECT_FALSE(tilePanel_->onWillExitFullScreen);
    EXPECT_FALSE(tilePanel_->onDidExitFullScreen);
  }
}

// The target put in full screen and taken out again at once: the system's exit comes while the panel
// still enters its tile. The entry ends then, the panel is ordered out and the coordinator told, once.
TEST_F(CompanionPresenterTileTest, TheSystemLeavingFullScreenWhileThePanelEntersEndsTheEntryAndReportsTheExit) {
  struct Case {
    const char* name;
    int queriesBeforeTileListed;
  };
  const Case cases[] = {{"before the tile is listed", 3}, {"while the panel takes its width", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePresenter();
    tiles_->script.queriesBeforeTileListed = c.queriesBeforeTileListed;
    const auto entered = finish(presenter_->applyFullscreenTileDirective(tileDirective(1)),
                                [this] { tiles_->endFullscreen(kParentSpace, false); });
    ASSERT_TRUE(entered) << "failure case " << entered.error().value.index();
    EXPECT_EQ(presenter_->commandCursor().lastAcceptedCommandID, command(1));
    EXPECT_EQ(phase(), Phase::systemExitPending);
    EXPECT_FALSE(panelShows());
    EXPECT_EQ(exitsBegun_, 1);

    EXPECT_EQ(finish(presenter_->awaitFullscreenTileExit()), CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved);
    EXPECT_EQ(phase(), Phase::inactive);
    ASSERT_TRUE(presenter_->dismiss());
  }
}

TEST_F(CompanionPresenterTileTest, NotificationsMoveOnlyTheStatesTheyName) {
  ASSERT_TRUE(enterTile(1));
  // Will-exit while active: ordered out and reported once.
  tilePanel_->onWillExitFullScreen();
  EXPECT_EQ(phase(), Phase::systemExitPending);
  EXPECT_FALSE(bridge_->appKitDidExitFullscreenObserved());
  EXPECT_FALSE(panelShows());
  EXPECT_EQ(exitsBegun_, 1);
  // Did-exit while pending: noted, ordered out again and reported a second time.
  tilePanel_->onDidExitFullScreen();
  EXPECT_TRUE(bridge_->appKitDidExitFullscreenObserved());
  EXPECT_EQ(exitsBegun_, 2);

  // Closing: a failed close leaves it there; did-exit only notes the exit, and closing again is refused.
  makePresenter();
  ASSERT_TRUE(enterTile(1));
  tiles_->script.queriesBeforeOwnerRemoved = kFullscreenTileEffectNever;
  const auto closed = finish(presenter_->closeFullscreenTile());
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), (Failure{Failure::fullscreenTile{command(1), Tile::ownerRemovalPostconditionTimedOut{}}}));
  EXPECT_EQ(phase(), Phase::closing);
  tilePanel_->onDidExitFullScreen();
  EXPECT_TRUE(bridge_->appKitDidExitFullscreenObserved());
  EXPECT_EQ(exitsBegun_, 0);
  tilePanel_->onWillExitFullScreen();
  EXPECT_EQ(exitsBegun_, 0);
  const auto closedAgain = finish(presenter_->closeFullscreenTile());
  ASSERT_FALSE(closedAgain);
  EXPECT_EQ(closedAgain.error(), (Failure{Failure::fullscreenTile{command(1), Tile::activeTileMissing{}}}));
}

TEST_F(CompanionPresenterTileTest, WithoutAnActiveTileExitsAreRefusedAndClosingDoesNothing) {
  // No panel at all.
  EXPECT_TRUE(finish(presenter_->closeFullscreenTile()));
  const auto noPanel = finish(presenter_->awaitFullscreenTileExit());
  ASSERT_FALSE(noPanel);
  EXPECT_EQ(noPanel.error(), (Failure{Failure::fullscreenTile{std::nullopt, Tile::activeTileMissing{}}}));
  const auto requested = presenter_->requestFullscreenTileExit(companion_->exitRequest());
  ASSERT_FALSE(requested);
  EXPECT_EQ(requested.error(), (Failure{Failure::fullscreenTile{std::nullopt, Tile::activeTileMissing{}}}));

  // A panel on the desktop: the bridge refuses to complete an exit that is not pending.
  ASSERT_TRUE(presenter_->applyDirective(companion_->directive(1, globalFrameOf({200, 200, kPanelWidth, kPanelHeight}))));
  const auto notPending = finish(presenter_->awaitFullscreenTileExit());
  ASSERT_FALSE(notPending);
  EXPECT_EQ(notPending.error(), (Failure{Failure::fullscreenTile{command(1), Tile::activeTileMissing{}}}));
  EXPECT_TRUE(finish(presenter_->closeFullscreenTile()));
  EXPECT_TRUE(panelShows());
}

TEST_F(CompanionPresenterTileTest, DismissalWaitsForTheTileToCloseThenEndsThePresentation) {
  ASSERT_TRUE(enterTile(1));
  const auto refused = presenter_->dismiss();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (Failure{Failure::fullscreenTile{command(1), Tile::activeTileMissing{}}}));
  ASSERT_NE(presenter_->ownedPanel(), nullptr);

  ASSERT_TRUE(finish(presenter_->closeFullscreenTile()));
  EXPECT_EQ(phase(), Phase::inactive);
  EXPECT_FALSE(tiles_->tileExists(901));
  ASSERT_TRUE(presenter_->dismiss());
  EXPECT_EQ(presenter_->ownedPanel(), nullptr);
  EXPECT_FALSE(tilePanel_->onWillExitFullScreen);
  EXPECT_FALSE(tilePanel_->onDidExitFullScreen);
  // Without a panel, completing an exit names the last command the cursor accepted.
  const auto noPanel = finish(presenter_->awaitFullscreenTileExit());
  ASSERT_FALSE(noPanel);
  EXPECT_EQ(noPanel.error(), (Failure{Failure::fullscreenTile{command(1), Tile::activeTileMissing{}}}));
  // The interaction handler went with the panel: the presentation has ended.
  const auto later = presenter_->applyDirective(companion_->directive(2, globalFrameOf({200, 200, kPanelWidth, kPanelHeight})));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), (Failure{Failure::interactionHandlerMissing{command(2)}}));
}

// End to end on the X server: the target put in full screen by the window manager, the panel as a tile on
// its monitor's right strip above it, and the window manager taking it out of full screen again.
TEST_F(CompanionPresenterTileTest, OnTheXServerAFullScreenTargetHasThePanelOnItsRightStripUntilItLeavesFullScreen) {
  ASSERT_NO_FATAL_FAILURE(makePresenterOnTheXServer());
  const auto fullscreen = [&] {
    const auto states = server().cardinals(targetWindow_, "_NET_WM_STATE");
    return std::ranges::find(states, server().atom("_NET_WM_STATE_FULLSCREEN")) != states.end();
  };
  ASSERT_TRUE(target_->expectOk("fullscreen target"));
  ASSERT_TRUE(testing::pumpUntil([&] {
    const auto frame = server().frameOf(server().topLevelOf(targetWindow_));
    return fullscreen() && frame && frame->height == server().screenHeight();
  })) << "the window manager did not put the target in full screen";
  const int screenWidth = server().frameOf(server().topLevelOf(targetWindow_))->width;

  ASSERT_TRUE(enterTile(1));
  EXPECT_EQ(phase(), Phase::active);
  const std::uint32_t panelWindow = presenter_->ownedPanel()->window().windowID();
  EXPECT_EQ(server().frameOf(panelWindow), (ScreenFrame{screenWidth - kPanelWidth, 0, kPanelWidth, server().screenHeight()}));
  EXPECT_GT(server().stackingIndexOf(panelWindow), server().stackingIndexOf(targetWindow_));
  EXPECT_EQ(presenter_->ownedPanel()->window().read().level, kScreenSaverWindowLevel);
  EXPECT_EQ(presenter_->visibleContentWidth(CompanionPresentationMode::fullscreenTile), double(kPanelWidth));
  testing::pumpFor(500ms);
  testing::screenshot(*desktop_.session, "companion-tile-beside-full-screen-target.png", desktop_.session->directory());

  std::ostringstream target;
  target << "0x" << std::hex << targetWindow_;
  ASSERT_TRUE(testing::runOnDesktop(*desktop_.session, "/usr/bin/wmctrl", {"-i", "-r", target.str(), "-b", "remove,fullscreen"}));
  ASSERT_TRUE(testing::pumpUntil([&] { return exitsBegun_ == 2; })) << "the presenter heard " << exitsBegun_ << " exits";
  EXPECT_EQ(phase(), Phase::systemExitPending);
  EXPECT_FALSE(panelShows());
  EXPECT_EQ(finish(presenter_->awaitFullscreenTileExit()), CompanionFullscreenTileExitEvidence::parentFullscreenSpaceRemoved);
  EXPECT_EQ(phase(), Phase::inactive);

  // Back on the desktop: the same panel directly above the target again.
  const ScreenFrame besideTarget{200, 200, kPanelWidth, kPanelHeight};
  ASSERT_TRUE(presenter_->applyDirective(companion_->directive(2, globalFrameOf(besideTarget))));
  EXPECT_EQ(presenter_->ownedPanel()->window().windowID(), panelWindow);
  EXPECT_EQ(presenter_->ownedPanel()->shadowAppearanceState()->presentationMode(), CompanionPresentationMode::desktopAttachment);
  EXPECT_EQ(server().frameOf(panelWindow), besideTarget);
  EXPECT_EQ(server().stackingIndexOf(panelWindow), server().stackingIndexOf(targetWindow_) + 1);
}

}  // namespace companion_presenter_tile_tests
}  // namespace wayfern
