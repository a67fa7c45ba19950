#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/companion/fullscreen_tiles/testing/tile_bridge_world.hpp"

namespace fullscreen_tile_bridge_tests {
namespace {

using wayfern::MacOSFullscreenTileBridgeState;
using wayfern::MacOSFullscreenTileSelector;
using wayfern::SimulatedTilePanelCall;

TEST(MacOSFullscreenTileBridgeSystemExit, AnswersWhetherTheTargetsFullScreenSpaceOutlivedTheTile) {
  struct Case {
    std::string name;
    bool spaceRetained;
    int queriesBeforeTileDestroyed;
    foundation::Clock::Duration atLeast;
    foundation::Clock::Duration below;
  };
  const Case cases[] = {
      // The parent's tile spaces can no longer be read: the tile counts as gone, and the parent as gone at once.
      {"space removed", false, 0, 0ms, 5ms},
      {"space removed, tile listed for a while", false, 3, 0ms, 5ms},
      // The space answers all through the parent-gone wait's 0.5 s.
      {"space retained", true, 0, 500ms, 560ms},
      {"space retained, tile destroyed after three queries", true, 3, 650ms, 720ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    world.server.script.queriesBeforeTileDestroyed = c.queriesBeforeTileDestroyed;
    ASSERT_TRUE(world.enter().result.has_value());
    world.server.endFullscreen(kParent, c.spaceRetained);
    ASSERT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::systemExitPending(world.firstTile()));
    ASSERT_TRUE(world.bridge.appKitDidExitFullscreenObserved());
    const auto ran = world.completeSystemExit();
    ASSERT_TRUE(ran.result.has_value()) << ran.result.error().code();
    EXPECT_EQ(*ran.result, c.spaceRetained);
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
    EXPECT_GE(ran.elapsed, c.atLeast);
    EXPECT_LT(ran.elapsed, c.below);
    EXPECT_TRUE(world.server.performed().empty());
    EXPECT_EQ(world.panel->calls().back(), SimulatedTilePanelCall::restoreDesktopConfiguration);
    EXPECT_EQ(std::ranges::count(world.panel->calls(), SimulatedTilePanelCall::orderOut), 0);
  }
}

// A target put in full screen and taken out again at once: the exit comes while the panel still enters.
TEST(MacOSFullscreenTileBridgeSystemExit, AnExitWhileThePanelEntersEndsTheEntryWithTheExitPending) {
  struct Case {
    std::string name;
    int queriesBeforeTileListed;
    bool spaceRetained;
  };
  const Case cases[] = {
      {"before the tile is listed, the space removed", 3, false},
      {"while the panel takes its width, the space retained", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    world.server.script.queriesBeforeTileListed = c.queriesBeforeTileListed;
    const auto entered = world.finish(world.bridge.enter(*world.panel, kTarget, kWidth), std::nullopt,
                                      [&] { world.server.endFullscreen(kParent, c.spaceRetained); });
    ASSERT_TRUE(entered.result.has_value()) << entered.result.error().code();
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::systemExitPending(world.firstTile()));
    EXPECT_TRUE(world.bridge.appKitDidExitFullscreenObserved());
    // At the wait's next look, not at its bound.
    EXPECT_LE(entered.elapsed, 50ms);

    const auto exited = world.completeSystemExit();
    ASSERT_TRUE(exited.result.has_value()) << exited.result.error().code();
    EXPECT_EQ(*exited.result, c.spaceRetained);
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
  }
}

TEST(MacOSFullscreenTileBridgeSystemExit, FailsOutsideAPendingExitOrWhenTheServerOrToolkitNeverShowsIt) {
  struct Case {
    std::string name;
    std::function<void(TileBridgeWorld&)> arrange;  // after entering
    Failure expected;
    CompanionFullscreenTileBridgePhase phase;
    foundation::Clock::Duration elapsed = 0ms;
  };
  const auto pending = CompanionFullscreenTileBridgePhase::systemExitPending;
  const auto closing = CompanionFullscreenTileBridgePhase::closing;
  const Case cases[] = {
      {"still active", [](TileBridgeWorld&) {}, Failure::activeTileMissing(), CompanionFullscreenTileBridgePhase::active},
      {"connection gone",
       [](TileBridgeWorld& w) {
         w.server.endFullscreen(kParent, false);
         w.server.script.connectionID = 0;
       },
       Failure::mainConnectionUnavailable(), pending},
      {"the tile stays listed",
       [](TileBridgeWorld& w) {
         w.server.script.queriesBeforeTileDestroyed = wayfern::kFullscreenTileEffectNever;
         w.server.endFullscreen(kParent, true);
       },
       Failure::systemExitPostconditionTimedOut(901), pending, 2000ms},
      {"the toolkit never reports the exit",
       [](TileBridgeWorld& w) {
         w.panel->script.exitsSilently = true;
         w.server.endFullscreen(kParent, false);
         w.bridge.noteSystemExitBegan();
       },
       Failure::appKitExitPostconditionTimedOut(901, false, false), closing, 2000ms},
      {"the exit is seen but the full-screen bit never goes",
       [](TileBridgeWorld& w) {
         w.panel->script.keepsStyleOnSystemExit = true;
         w.panel->script.keepsStyleOnTearDown = true;
         w.server.endFullscreen(kParent, false);
       },
       Failure::appKitExitPostconditionTimedOut(901, true, true), closing, 2000ms},
      {"the full-screen bit stays and the panel lacks the detach method",
       [](TileBridgeWorld& w) {
         w.panel->script.keepsStyleOnSystemExit = true;
         w.panel->script.unanswered.insert(MacOSFullscreenTileSelector::detach);
         w.server.endFullscreen(kParent, false);
       },
       Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::detach), closing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    ASSERT_TRUE(world.enter().result.has_value());
    c.arrange(world);
    const auto ran = world.completeSystemExit();
    ASSERT_FALSE(ran.result.has_value());
    EXPECT_EQ(ran.result.error(), c.expected) << ran.result.error().code();
    EXPECT_EQ(world.bridge.state().phase(), c.phase);
    EXPECT_GE(ran.elapsed, c.elapsed);
    EXPECT_LT(ran.elapsed, c.elapsed + 60ms);
  }
}

TEST(MacOSFullscreenTileBridgeSystemExit, TearsDownAFullScreenStyleTheSystemLeftAndWaitsForTheToolkit) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  world.panel->script.keepsStyleOnSystemExit = true;
  world.server.endFullscreen(kParent, false);
  const auto ran = world.completeSystemExit();
  ASSERT_TRUE(ran.result.has_value()) << ran.result.error().code();
  EXPECT_FALSE(*ran.result);
  EXPECT_EQ(std::ranges::count(world.panel->calls(), SimulatedTilePanelCall::tearDown), 1);
  EXPECT_FALSE(world.panel->hasFullScreenStyle());
}

TEST(MacOSFullscreenTileBridgeSystemExit, TheToolkitWaitSeesADidExitThatArrivesWhileItWaits) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  world.panel->script.exitsSilently = true;
  world.server.endFullscreen(kParent, false);
  world.bridge.noteSystemExitBegan();
  auto future = foundation::testing::futureOfAwaitable(world.io.get_executor(), world.bridge.completeSystemExit(*world.panel));
  world.io.poll();
  world.clock.advance(300ms, [&] { world.io.poll(); });
  ASSERT_NE(future.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(world.bridge.state().phase(), CompanionFullscreenTileBridgePhase::closing);
  world.bridge.noteDidExitFullScreen();
  world.clock.advance(60ms, [&] { world.io.poll(); });
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  const auto result = future.get();
  ASSERT_TRUE(result.has_value()) << result.error().code();
  EXPECT_FALSE(*result);
  EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
}

TEST(MacOSFullscreenTileBridgeTransitions, ThePresentersNotificationsMoveOnlyTheStatesTheyName) {
  enum class Event { exitBegan, didExit };
  struct Case {
    std::string name;
    MacOSFullscreenTileBridgeState from;
    Event event;
    MacOSFullscreenTileBridgeState to;
    bool observed;
  };
  const wayfern::MacOSFullscreenTileActivation tile{kParent, 901, kOwnProcess};
  using State = MacOSFullscreenTileBridgeState;
  const Case cases[] = {
      {"exit request while active", State::active(tile), Event::exitBegan, State::systemExitPending(tile), false},
      {"did-exit while active", State::active(tile), Event::didExit, State::systemExitPending(tile), true},
      {"exit request while pending", State::systemExitPending(tile), Event::exitBegan, State::systemExitPending(tile), false},
      {"did-exit while pending", State::systemExitPending(tile), Event::didExit, State::systemExitPending(tile), true},
      {"did-exit while closing", State::closing(tile), Event::didExit, State::closing(tile), true},
      {"exit request while closing", State::closing(tile), Event::exitBegan, State::closing(tile), false},
      {"did-exit while entering", State::entering(tile), Event::didExit, State::entering(tile), false},
      {"exit request while entering", State::entering(tile), Event::exitBegan, State::entering(tile), false},
      {"did-exit while inactive", State::inactive(), Event::didExit, State::inactive(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    // Reach `from` through the operations themselves.
    switch (c.from.phase()) {
      case CompanionFullscreenTileBridgePhase::inactive:
        break;
      case CompanionFullscreenTileBridgePhase::entering:
        world.server.script.queriesBeforeTileListed = wayfern::kFullscreenTileEffectNever;
        ASSERT_FALSE(world.enter().result.has_value());
        break;
      case CompanionFullscreenTileBridgePhase::active:
        ASSERT_TRUE(world.enter().result.has_value());
        break;
      case CompanionFullscreenTileBridgePhase::systemExitPending:
        ASSERT_TRUE(world.enter().result.has_value());
        world.bridge.noteSystemExitBegan();
        break;
      case CompanionFullscreenTileBridgePhase::closing:
        ASSERT_TRUE(world.enter().result.has_value());
        world.server.script.ownersUnreadable = true;
        world.panel->script.exitsSilently = true;
        ASSERT_FALSE(world.close().result.has_value());
        break;
    }
    ASSERT_EQ(world.bridge.state(), c.from);
    ASSERT_FALSE(world.bridge.appKitDidExitFullscreenObserved());
    if (c.event == Event::exitBegan) {
      world.bridge.noteSystemExitBegan();
    } else {
      world.bridge.noteDidExitFullScreen();
    }
    EXPECT_EQ(world.bridge.state(), c.to);
    EXPECT_EQ(world.bridge.appKitDidExitFullscreenObserved(), c.observed);
  }
}

TEST(MacOSFullscreenTileBridgeTransitions, EnteringAgainForgetsTheLastTilesToolkitExit) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  ASSERT_TRUE(world.close().result.has_value());
  ASSERT_TRUE(world.bridge.appKitDidExitFullscreenObserved());
  ASSERT_TRUE(world.enter().result.has_value());
  EXPECT_FALSE(world.bridge.appKitDidExitFullscreenObserved());
}

TEST(MacOSFullscreenTileBridgeCancellation, ACancelledTaskEndsEveryWaitWithCancelled) {
  enum class Operation { enter, close, systemExit };
  struct Case {
    std::string name;
    std::function<void(TileBridgeWorld&)> arrange;
    Operation operation;
  };
  const auto never = wayfern::kFullscreenTileEffectNever;
  const Case cases[] = {
      {"tile entered", [=](TileBridgeWorld& w) { w.server.script.queriesBeforeTileListed = never; }, Operation::enter},
      {"tile frame settled",
       [](TileBridgeWorld& w) {
         w.panel->script.tileFrames.push_back(wayfern::AppKitGlobalRect{{1000, 0, 920, 1080}});
         for (int i = 0; i < 40; ++i) w.panel->script.tileFrames.push_back(wayfern::AppKitGlobalRect{{1490.0 + 2 * i, 0, kWidth, 1080}});
       },
       Operation::enter},
      {"owner removed", [=](TileBridgeWorld& w) { w.server.script.queriesBeforeOwnerRemoved = never; }, Operation::close},
      {"tile destroyed while closing", [=](TileBridgeWorld& w) { w.server.script.queriesBeforeTileDestroyed = never; },
       Operation::close},
      {"tile destroyed in a system exit", [=](TileBridgeWorld& w) { w.server.script.queriesBeforeTileDestroyed = never; },
       Operation::systemExit},
      {"parent gone", [](TileBridgeWorld&) {}, Operation::systemExit},
      {"toolkit exit", [](TileBridgeWorld& w) { w.panel->script.exitsSilently = true; }, Operation::systemExit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    if (c.operation != Operation::enter) {
      ASSERT_TRUE(world.enter().result.has_value());
    }
    c.arrange(world);
    Finished<void> ended{};
    if (c.operation == Operation::enter) {
      ended = world.finish(world.bridge.enter(*world.panel, kTarget, kWidth), 100ms);
    } else if (c.operation == Operation::close) {
      ended = world.finish(world.bridge.close(*world.panel), 100ms);
    } else {
      // Retained (parent gone: the half second of polling) or removed space (toolkit exit).
      const bool toolkit = c.name == "toolkit exit";
      world.server.endFullscreen(kParent, !toolkit);
      world.bridge.noteSystemExitBegan();
      const auto finished = world.finish(world.bridge.completeSystemExit(*world.panel), 100ms);
      ended.elapsed = finished.elapsed;
      if (!finished.result) ended.result = std::unexpected(finished.result.error());
    }
    ASSERT_FALSE(ended.result.has_value());
    EXPECT_EQ(ended.result.error(), Failure::cancelled());
    EXPECT_LT(ended.elapsed, 110ms);
  }
}

}  // namespace
}  // namespace fullscreen_tile_bridge_tests
