#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "app/companion/fullscreen_tiles/testing/tile_bridge_world.hpp"

namespace fullscreen_tile_bridge_tests {
namespace {

using wayfern::AppKitGlobalRect;
using wayfern::MacOSFullscreenTileBridgeState;
using wayfern::MacOSFullscreenTileSelector;
using wayfern::MacOSFullscreenTileSymbol;
using wayfern::SimulatedTilePanelCall;

TEST(MacOSFullscreenTileBridgeEnter, ChecksItsArgumentsInOrderBeforeAnyCall) {
  struct Case {
    std::string name;
    std::int64_t panelWindow;
    std::uint32_t target;
    double width;
    std::optional<Failure> expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"width exactly 1", kPanelWindow, kTarget, 1.0, Failure::invalidRequestedWidth(1.0)},
      {"width 1.5 passes", kPanelWindow, kTarget, 1.5, std::nullopt},
      {"width 0", kPanelWindow, kTarget, 0, Failure::invalidRequestedWidth(0)},
      {"width infinite", kPanelWindow, kTarget, infinity, Failure::invalidRequestedWidth(infinity)},
      {"panel window 0", 0, kTarget, kWidth, Failure::invalidPanelWindowID(0)},
      {"panel window negative", -3, kTarget, kWidth, Failure::invalidPanelWindowID(-3)},
      {"target window 0", kPanelWindow, 0, kWidth, Failure::invalidTargetWindowID(0)},
      {"panel before target", 0, 0, 0, Failure::invalidPanelWindowID(0)},
      {"target before width", kPanelWindow, 0, nan, Failure::invalidTargetWindowID(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    auto panel = world.server.makePanel(c.panelWindow);
    const auto ran = world.finish(world.bridge.enter(*panel, c.target, c.width));
    if (c.expected) {
      ASSERT_FALSE(ran.result.has_value());
      EXPECT_EQ(ran.result.error(), *c.expected);
      EXPECT_EQ(world.server.callCount(), 0u);
      EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
    } else {
      EXPECT_TRUE(ran.result.has_value()) << (ran.result ? "" : ran.result.error().code());
    }
  }
  {
    SCOPED_TRACE("NaN width");
    TileBridgeWorld world;
    const auto ran = world.enter(nan);
    ASSERT_FALSE(ran.result.has_value());
    EXPECT_EQ(ran.result.error().kind(), Failure::Case::invalidRequestedWidth);
  }
}

TEST(MacOSFullscreenTileBridgeEnter, BecomesActiveWithATileOfTheRequestedWidthAtTheTilesRightEdge) {
  TileBridgeWorld world;
  world.server.script.queriesBeforeTileListed = 3;
  const auto ran = world.enter();
  ASSERT_TRUE(ran.result.has_value()) << ran.result.error().code();
  EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::active(world.firstTile()));
  ASSERT_EQ(world.server.creations().size(), 1u);
  EXPECT_EQ(world.server.creations().front(),
            (wayfern::FullscreenTileCreationOptions{true, "corvane-talvo", false, "", kPanelWindow}));
  EXPECT_EQ(world.server.ownersOf(901), std::vector<std::int32_t>{kOwnProcess});
  // The tile is 920 wide at x 1000: the panel keeps its right edge at 1920.
  EXPECT_EQ(world.panel->frame(), (AppKitGlobalRect{{1920 - kWidth, 0, kWidth, 1080}}));
  EXPECT_TRUE(world.panel->hasFullScreenStyle());
  EXPECT_FALSE(world.bridge.appKitDidExitFullscreenObserved());
  // Three unlisted passes, then the frame settles over two more.
  EXPECT_GE(ran.elapsed, 150ms + 100ms);
  EXPECT_LT(ran.elapsed, 400ms);
}

TEST(MacOSFullscreenTileBridgeEnter, SettlesTheNarrowedFrameOrEndsWithTheLatestSampleOrAMissingTile) {
  struct Case {
    std::string name;
    double tileWidth;
    std::function<void(wayfern::SimulatedTilePanelScript&)> frames;
    std::optional<Failure::Case> failure;
    bool narrowed;
    foundation::Clock::Duration atLeast;
    foundation::Clock::Duration below;
  };
  const auto moving = [](wayfern::SimulatedTilePanelScript& script) {
    // The first read is the tile entered; then a frame that keeps moving by 2 points.
    script.tileFrames.push_back(AppKitGlobalRect{{1000, 0, 920, 1080}});
    for (int i = 0; i < 40; ++i) script.tileFrames.push_back(AppKitGlobalRect{{1490.0 + 2 * i, 0, kWidth, 1080}});
  };
  const auto vanishing = [](wayfern::SimulatedTilePanelScript& script) {
    script.tileFrames.push_back(AppKitGlobalRect{{1000, 0, 920, 1080}});
    script.tileFrames.push_back(AppKitGlobalRect{{1490, 0, kWidth, 1080}});
    script.tileFrames.push_back(AppKitGlobalRect{{1490, 0, 1, 1080}});
  };
  const auto none = [](wayfern::SimulatedTilePanelScript&) {};
  const Case cases[] = {
      {"width off by exactly 1: kept, no settling", kWidth + 1, none, std::nullopt, false, 0ms, 5ms},
      {"width off by 1.5: narrowed, settled over two passes", kWidth + 1.5, none, std::nullopt, true, 100ms, 150ms},
      {"frame never settles: the latest sample at 0.75 s", 920, moving, std::nullopt, true, 750ms, 800ms},
      {"a sample 1 point wide", 920, vanishing, Failure::Case::activeTileMissing, true, 50ms, 150ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    world.server.script.tileFrame = AppKitGlobalRect{{1920 - c.tileWidth, 0, c.tileWidth, 1080}};
    c.frames(world.panel->script);
    const auto ran = world.enter();
    const bool setFrame = std::ranges::count(world.panel->calls(), SimulatedTilePanelCall::setFrame) == 1;
    EXPECT_EQ(setFrame, c.narrowed);
    EXPECT_GE(ran.elapsed, c.atLeast);
    EXPECT_LT(ran.elapsed, c.below);
    if (c.failure) {
      ASSERT_FALSE(ran.result.has_value());
      EXPECT_EQ(ran.result.error().kind(), *c.failure);
      EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::entering(world.firstTile()));
    } else {
      EXPECT_TRUE(ran.result.has_value());
      EXPECT_EQ(world.bridge.state().phase(), CompanionFullscreenTileBridgePhase::active);
    }
  }
}

TEST(MacOSFullscreenTileBridgeEnter, FailsAtTheStepThatLacksOrRefusesAndKeepsTheStateThatStepReached) {
  struct Case {
    std::string name;
    std::function<void(TileBridgeWorld&)> arrange;
    Failure expected;
    CompanionFullscreenTileBridgePhase phase;
    bool tileCreated;
    foundation::Clock::Duration elapsed = 0ms;
  };
  using Symbol = MacOSFullscreenTileSymbol;
  const auto missing = [](Symbol symbol) {
    return [symbol](TileBridgeWorld& world) { world.server.script.missingSymbols.insert(symbol); };
  };
  const auto inactive = CompanionFullscreenTileBridgePhase::inactive;
  const auto entering = CompanionFullscreenTileBridgePhase::entering;
  const Case cases[] = {
      {"framework absent", [](TileBridgeWorld& w) { w.server.script.frameworkPresent = false; },
       Failure::skyLightFrameworkUnavailable(), inactive, false},
      {"no main connection function", missing(Symbol::mainConnection), Failure::symbolUnavailable(Symbol::mainConnection),
       inactive, false},
      {"connection 0", [](TileBridgeWorld& w) { w.server.script.connectionID = 0; }, Failure::mainConnectionUnavailable(),
       inactive, false},
      {"connection negative", [](TileBridgeWorld& w) { w.server.script.connectionID = -2; },
       Failure::mainConnectionUnavailable(), inactive, false},
      {"no spaces function", missing(Symbol::copySpacesForWindows), Failure::symbolUnavailable(Symbol::copySpacesForWindows),
       inactive, false},
      {"no space type function, resolved before any call", missing(Symbol::spaceType),
       Failure::symbolUnavailable(Symbol::spaceType), inactive, false},
      {"the target's spaces answer nothing", [](TileBridgeWorld& w) { w.server.placeWindow(kTarget, std::nullopt); },
       Failure::targetSpaceResolutionFailed(kTarget), inactive, false},
      {"the target's spaces are an empty list",
       [](TileBridgeWorld& w) { w.server.placeWindow(kTarget, std::vector<std::uint64_t>{}); },
       Failure::targetSpaceResolutionFailed(kTarget), inactive, false},
      {"the target's first space is an ordinary desktop",
       [](TileBridgeWorld& w) {
         w.server.setSpaceType(3, 0);
         w.server.placeWindow(kTarget, std::vector<std::uint64_t>{3, kParent});
       },
       Failure::targetFullscreenSpaceUnavailable(kTarget), inactive, false},
      {"no tile creation function", missing(Symbol::createTile), Failure::symbolUnavailable(Symbol::createTile), inactive,
       false},
      {"tile creation refused", [](TileBridgeWorld& w) { w.server.script.refusesTileCreation = true; },
       Failure::tileCreationRejected(kParent), inactive, false},
      {"no space name function", missing(Symbol::copySpaceName), Failure::symbolUnavailable(Symbol::copySpaceName),
       entering, true},
      {"the tile has no name", [](TileBridgeWorld& w) { w.server.script.tilesHaveNoName = true; },
       Failure::tileNameUnavailable(901), entering, true},
      {"the panel lacks the enter method",
       [](TileBridgeWorld& w) { w.panel->script.unanswered.insert(MacOSFullscreenTileSelector::enter); },
       Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::enter), entering, true},
      {"the panel refuses to enter", [](TileBridgeWorld& w) { w.panel->script.rejectsEntry = true; },
       Failure::appKitEntryRejected(901), entering, true},
      {"the panel lacks the tile frame method",
       [](TileBridgeWorld& w) { w.panel->script.unanswered.insert(MacOSFullscreenTileSelector::tileFrame); },
       Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::tileFrame), entering, true},
      {"no tile spaces function", missing(Symbol::copyTileSpaces), Failure::symbolUnavailable(Symbol::copyTileSpaces),
       entering, true},
      {"the parent's tile spaces answer nothing", [](TileBridgeWorld& w) { w.server.script.tileSpacesUnreadable = true; },
       Failure::tileSpaceQueryFailed(kParent), entering, true},
      {"the tile is never listed",
       [](TileBridgeWorld& w) { w.server.script.queriesBeforeTileListed = wayfern::kFullscreenTileEffectNever; },
       Failure::enterPostconditionTimedOut(901), entering, true, 2000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    c.arrange(world);
    const auto ran = world.enter();
    ASSERT_FALSE(ran.result.has_value());
    EXPECT_EQ(ran.result.error(), c.expected) << ran.result.error().code();
    EXPECT_EQ(world.bridge.state().phase(), c.phase);
    EXPECT_EQ(world.server.tileExists(901), c.tileCreated);
    EXPECT_GE(ran.elapsed, c.elapsed);
    EXPECT_LT(ran.elapsed, c.elapsed + 60ms);
  }
}

TEST(MacOSFullscreenTileBridgeEnter, IsRefusedWhileATileIsActiveAndChangesNothing) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  const auto calls = world.server.callCount();
  const auto ran = world.enter();
  ASSERT_FALSE(ran.result.has_value());
  EXPECT_EQ(ran.result.error(), Failure::entryRequestedWhileTileActive());
  EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::active(world.firstTile()));
  EXPECT_EQ(world.server.callCount(), calls);
}

// The waits are bounded on the monotonic clock: time the machine spent asleep (the continuous clock
// jumping forward) neither ends a wait early nor stretches it.
TEST(MacOSFullscreenTileBridgeEnter, AJumpOfAnotherClockDuringAWaitMovesNoBound) {
  TileBridgeWorld world;
  world.server.script.queriesBeforeTileListed = 8;
  auto future = foundation::testing::futureOfAwaitable(world.io.get_executor(), world.bridge.enter(*world.panel, kTarget, kWidth));
  world.io.poll();
  world.clock.advance(100ms, [&] { world.io.poll(); });
  world.clock.simulateMachineSleep(std::chrono::hours(3));
  world.clock.advance(600ms, [&] { world.io.poll(); });
  ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
  const auto result = future.get();
  EXPECT_TRUE(result.has_value()) << result.error().code();
}

}  // namespace
}  // namespace fullscreen_tile_bridge_tests
