#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/testing/tile_bridge_world.hpp"

namespace fullscreen_tile_bridge_tests {
namespace {

using wayfern::FullscreenTileBridgedOperation;
using wayfern::FullscreenTileBridgedRefusal;
using wayfern::MacOSFullscreenTileBridgeState;
using wayfern::MacOSFullscreenTileOperation;
using wayfern::MacOSFullscreenTileSelector;
using wayfern::MacOSFullscreenTileSymbol;
using wayfern::SimulatedTilePanelCall;

TEST(MacOSFullscreenTileBridgeClose, WhileInactiveReturnsWithoutAnyCall) {
  TileBridgeWorld world;
  const auto ran = world.close();
  EXPECT_TRUE(ran.result.has_value());
  EXPECT_EQ(world.server.callCount(), 0u);
  EXPECT_TRUE(world.panel->calls().empty());
}

TEST(MacOSFullscreenTileBridgeClose, LeavesFullScreenOrdersOutRemovesItsOwnershipThenDestroysTheTile) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  world.server.script.queriesBeforeOwnerRemoved = 2;
  world.server.script.queriesBeforeTileDestroyed = 2;
  const auto ran = world.close();
  ASSERT_TRUE(ran.result.has_value()) << ran.result.error().code();
  EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
  EXPECT_FALSE(world.server.tileExists(901));
  EXPECT_EQ(world.server.performed(),
            (std::vector<FullscreenTileBridgedOperation>{{MacOSFullscreenTileOperation::removeOwner, 901, kOwnProcess},
                                                         {MacOSFullscreenTileOperation::destroy, 901, 0}}));
  EXPECT_EQ(world.bridge.retainedOperationCount(), 0u);
  const std::vector<SimulatedTilePanelCall> tail(world.panel->calls().end() - 3, world.panel->calls().end());
  EXPECT_EQ(tail, (std::vector{SimulatedTilePanelCall::tearDown, SimulatedTilePanelCall::orderOut,
                               SimulatedTilePanelCall::restoreDesktopConfiguration}));
  EXPECT_FALSE(world.panel->hasFullScreenStyle());
  // The toolkit's exit while closing is noted, and the state stays closing until the end.
  EXPECT_TRUE(world.bridge.appKitDidExitFullscreenObserved());
  EXPECT_GE(ran.elapsed, 200ms);
}

TEST(MacOSFullscreenTileBridgeClose, FailsAtTheStepThatLacksOrRefusesAndStaysClosing) {
  struct Case {
    std::string name;
    std::function<void(TileBridgeWorld&)> arrange;
    Failure expected;
    bool operationsRetained;
    foundation::Clock::Duration elapsed = 0ms;
  };
  const auto refuse = [](MacOSFullscreenTileOperation kind, FullscreenTileBridgedRefusal refusal) {
    return [=](TileBridgeWorld& world) { world.server.script.refusedOperations[kind] = refusal; };
  };
  const Case cases[] = {
      {"connection gone", [](TileBridgeWorld& w) { w.server.script.connectionID = 0; }, Failure::mainConnectionUnavailable(),
       false},
      {"the panel lacks the detach method",
       [](TileBridgeWorld& w) { w.panel->script.unanswered.insert(MacOSFullscreenTileSelector::detach); },
       Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::detach), false},
      {"no remove-owner class",
       refuse(MacOSFullscreenTileOperation::removeOwner, FullscreenTileBridgedRefusal::classUnavailable),
       Failure::bridgedOperationClassUnavailable(MacOSFullscreenTileOperation::removeOwner), false},
      {"remove-owner does not initialise",
       refuse(MacOSFullscreenTileOperation::removeOwner, FullscreenTileBridgedRefusal::initializationFailed),
       Failure::bridgedOperationInitializationFailed(MacOSFullscreenTileOperation::removeOwner), false},
      {"no bridge class, reported with the operation's kind",
       [](TileBridgeWorld& w) { w.server.script.operationBridgeClassMissing = true; },
       Failure::bridgedOperationClassUnavailable(MacOSFullscreenTileOperation::removeOwner), false},
      {"the bridge takes no operations",
       [](TileBridgeWorld& w) { w.server.script.operationBridgeRefusesOperations = true; },
       Failure::bridgedOperationSubmissionUnavailable(), false},
      {"no owners function", [](TileBridgeWorld& w) { w.server.script.missingSymbols.insert(MacOSFullscreenTileSymbol::copySpaceOwners); },
       Failure::symbolUnavailable(MacOSFullscreenTileSymbol::copySpaceOwners), true},
      {"the owners answer nothing", [](TileBridgeWorld& w) { w.server.script.ownersUnreadable = true; },
       Failure::ownerQueryFailed(901), true},
      {"the owner is never removed",
       [](TileBridgeWorld& w) { w.server.script.queriesBeforeOwnerRemoved = wayfern::kFullscreenTileEffectNever; },
       Failure::ownerRemovalPostconditionTimedOut(901, kOwnProcess), true, 2000ms},
      {"no destroy class", refuse(MacOSFullscreenTileOperation::destroy, FullscreenTileBridgedRefusal::classUnavailable),
       Failure::bridgedOperationClassUnavailable(MacOSFullscreenTileOperation::destroy), true},
      {"destroy does not initialise",
       refuse(MacOSFullscreenTileOperation::destroy, FullscreenTileBridgedRefusal::initializationFailed),
       Failure::bridgedOperationInitializationFailed(MacOSFullscreenTileOperation::destroy), true},
      {"the parent's tile spaces answer nothing", [](TileBridgeWorld& w) { w.server.script.tileSpacesUnreadable = true; },
       Failure::tileSpaceQueryFailed(kParent), true},
      {"the tile is never destroyed",
       [](TileBridgeWorld& w) { w.server.script.queriesBeforeTileDestroyed = wayfern::kFullscreenTileEffectNever; },
       Failure::destructionPostconditionTimedOut(901), true, 2000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TileBridgeWorld world;
    ASSERT_TRUE(world.enter().result.has_value());
    c.arrange(world);
    const auto ran = world.close();
    ASSERT_FALSE(ran.result.has_value());
    EXPECT_EQ(ran.result.error(), c.expected) << ran.result.error().code();
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::closing(world.firstTile()));
    EXPECT_EQ(world.bridge.retainedOperationCount() > 0, c.operationsRetained);
    EXPECT_GE(ran.elapsed, c.elapsed);
    EXPECT_LT(ran.elapsed, c.elapsed + 60ms);
    const auto again = world.close();
    ASSERT_FALSE(again.result.has_value());
    EXPECT_EQ(again.result.error(), Failure::activeTileMissing());
  }
}

TEST(MacOSFullscreenTileBridgeClose, RunsTheWholeProcedureFromEnteringAndFromAPendingSystemExit) {
  {
    SCOPED_TRACE("after a failed enter");
    TileBridgeWorld world;
    world.server.script.queriesBeforeTileListed = wayfern::kFullscreenTileEffectNever;
    ASSERT_FALSE(world.enter().result.has_value());
    ASSERT_EQ(world.bridge.state().phase(), CompanionFullscreenTileBridgePhase::entering);
    EXPECT_TRUE(world.close().result.has_value());
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
    EXPECT_FALSE(world.server.tileExists(901));
  }
  {
    SCOPED_TRACE("after an admitted exit request");
    TileBridgeWorld world;
    ASSERT_TRUE(world.enter().result.has_value());
    world.bridge.noteSystemExitBegan();
    EXPECT_TRUE(world.close().result.has_value());
    EXPECT_EQ(world.bridge.state(), MacOSFullscreenTileBridgeState::inactive());
  }
}

TEST(MacOSFullscreenTileBridgeClose, MakesTheBridgeObjectOnceAndKeepsItAfterItsClassIsGone) {
  TileBridgeWorld world;
  ASSERT_TRUE(world.enter().result.has_value());
  ASSERT_TRUE(world.close().result.has_value());
  world.server.script.operationBridgeClassMissing = true;
  ASSERT_TRUE(world.enter().result.has_value());
  const auto ran = world.close();
  EXPECT_TRUE(ran.result.has_value()) << ran.result.error().code();
  EXPECT_EQ(world.server.operationBridgesMade(), 1);
  EXPECT_EQ(world.server.performed().size(), 4u);
}

}  // namespace
}  // namespace fullscreen_tile_bridge_tests
