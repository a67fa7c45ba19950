#include "app/companion/panels/companion_presenter/companion_fullscreen_tile_failure_mapping.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace companion_fullscreen_tile_failure_mapping_test {

using Bridge = MacOSFullscreenTileBridgeFailure;
using Tile = CompanionFullscreenTileFailure;
using Symbol = MacOSFullscreenTileSymbol;
using Selector = MacOSFullscreenTileSelector;
using Operation = MacOSFullscreenTileOperation;

TEST(CompanionFullscreenTileFailureMapping, KeepsWhatTheCoordinatorActsOnAndFoldsEveryMissingPieceIntoOneContractFailure) {
  struct Case {
    Bridge bridge;
    Tile tile;
  };
  const Case cases[] = {
      {Bridge::invalidPanelWindowID(-3), Tile::invalidPanelWindowID{-3}},
      {Bridge::invalidTargetWindowID(0), Tile::invalidTargetWindowID{0}},
      {Bridge::invalidRequestedWidth(1.0), Tile::invalidRequestedWidth{1.0}},
      {Bridge::appKitExitPostconditionTimedOut(901, true, false), Tile::appKitExitPostconditionTimedOut{true, false}},
      {Bridge::appKitExitPostconditionTimedOut(901, false, true), Tile::appKitExitPostconditionTimedOut{false, true}},
      {Bridge::targetSpaceResolutionFailed(0x1200007), Tile::targetFullscreenSpaceUnavailable{}},
      {Bridge::targetFullscreenSpaceUnavailable(0x1200007), Tile::targetFullscreenSpaceUnavailable{}},
      {Bridge::tileCreationRejected(55), Tile::tileCreationRejected{}},
      {Bridge::appKitEntryRejected(901), Tile::appKitEntryRejected{}},
      {Bridge::appKitSelectorUnavailable(Selector::detach), Tile::appKitDetachUnavailable{}},
      {Bridge::appKitSelectorUnavailable(Selector::enter), Tile::platformContractUnavailable{}},
      {Bridge::appKitSelectorUnavailable(Selector::tileFrame), Tile::platformContractUnavailable{}},
      {Bridge::bridgedOperationClassUnavailable(Operation::removeOwner), Tile::ownerRemovalRejected{}},
      {Bridge::bridgedOperationInitializationFailed(Operation::removeOwner), Tile::ownerRemovalRejected{}},
      {Bridge::bridgedOperationClassUnavailable(Operation::destroy), Tile::tileDestructionRejected{}},
      {Bridge::bridgedOperationInitializationFailed(Operation::destroy), Tile::tileDestructionRejected{}},
      {Bridge::enterPostconditionTimedOut(901), Tile::enterPostconditionTimedOut{}},
      {Bridge::ownerRemovalPostconditionTimedOut(901, 4242), Tile::ownerRemovalPostconditionTimedOut{}},
      {Bridge::destructionPostconditionTimedOut(901), Tile::destructionPostconditionTimedOut{}},
      {Bridge::systemExitPostconditionTimedOut(901), Tile::systemExitPostconditionTimedOut{}},
      {Bridge::entryRequestedWhileTileActive(), Tile::entryRequestedWhileTileActive{}},
      {Bridge::activeTileMissing(), Tile::activeTileMissing{}},
      {Bridge::cancelled(), Tile::cancelled{}},
      {Bridge::symbolUnavailable(Symbol::createTile), Tile::platformContractUnavailable{}},
      {Bridge::tileNameUnavailable(901), Tile::platformContractUnavailable{}},
      {Bridge::tileSpaceQueryFailed(55), Tile::platformContractUnavailable{}},
      {Bridge::ownerQueryFailed(901), Tile::platformContractUnavailable{}},
      {Bridge::skyLightFrameworkUnavailable(), Tile::platformContractUnavailable{}},
      {Bridge::mainConnectionUnavailable(), Tile::platformContractUnavailable{}},
      {Bridge::bridgedOperationSubmissionUnavailable(), Tile::platformContractUnavailable{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(companionFullscreenTileFailureOf(c.bridge), c.tile) << c.bridge.code();
  }
}

}  // namespace companion_fullscreen_tile_failure_mapping_test
}  // namespace wayfern
