#include "app/companion/panels/companion_presenter/companion_fullscreen_tile_failure_mapping.hpp"

#include <variant>

namespace wayfern {

CompanionFullscreenTileFailure companionFullscreenTileFailureOf(const MacOSFullscreenTileBridgeFailure& failure) {
  using Bridge = MacOSFullscreenTileBridgeFailure::Case;
  using Tile = CompanionFullscreenTileFailure;
  const auto& payload = failure.payload();
  switch (failure.kind()) {
    case Bridge::invalidPanelWindowID:
      return Tile::invalidPanelWindowID{std::get<std::int64_t>(payload)};
    case Bridge::invalidTargetWindowID:
      return Tile::invalidTargetWindowID{std::get<std::uint32_t>(payload)};
    case Bridge::invalidRequestedWidth:
      return Tile::invalidRequestedWidth{std::get<double>(payload)};
    case Bridge::appKitExitPostconditionTimedOut: {
      const auto& timeout = std::get<MacOSFullscreenTileBridgeFailure::ToolkitExitTimeout>(payload);
      return Tile::appKitExitPostconditionTimedOut{timeout.didExitObserved, timeout.fullScreenStylePresent};
    }
    case Bridge::targetSpaceResolutionFailed:
    case Bridge::targetFullscreenSpaceUnavailable:
      return Tile::targetFullscreenSpaceUnavailable{};
    case Bridge::tileCreationRejected:
      return Tile::tileCreationRejected{};
    case Bridge::appKitEntryRejected:
      return Tile::appKitEntryRejected{};
    case Bridge::appKitSelectorUnavailable:
      if (std::get<MacOSFullscreenTileSelector>(payload) == MacOSFullscreenTileSelector::detach) {
        return Tile::appKitDetachUnavailable{};
      }
      return Tile::platformContractUnavailable{};
    case Bridge::bridgedOperationClassUnavailable:
    case Bridge::bridgedOperationInitializationFailed:
      if (std::get<MacOSFullscreenTileOperation>(payload) == MacOSFullscreenTileOperation::removeOwner) {
        return Tile::ownerRemovalRejected{};
      }
      return Tile::tileDestructionRejected{};
    case Bridge::enterPostconditionTimedOut:
      return Tile::enterPostconditionTimedOut{};
    case Bridge::ownerRemovalPostconditionTimedOut:
      return Tile::ownerRemovalPostconditionTimedOut{};
    case Bridge::destructionPostconditionTimedOut:
      return Tile::destructionPostconditionTimedOut{};
    case Bridge::systemExitPostconditionTimedOut:
      return Tile::systemExitPostconditionTimedOut{};
    case Bridge::entryRequestedWhileTileActive:
      return Tile::entryRequestedWhileTileActive{};
    case Bridge::activeTileMissing:
      return Tile::activeTileMissing{};
    case Bridge::cancelled:
      return Tile::cancelled{};
    case Bridge::symbolUnavailable:
    case Bridge::tileNameUnavailable:
    case Bridge::tileSpaceQueryFailed:
    case Bridge::ownerQueryFailed:
    case Bridge::skyLightFrameworkUnavailable:
    case Bridge::mainConnectionUnavailable:
    case Bridge::bridgedOperationSubmissionUnavailable:
      break;
  }
  return Tile::platformContractUnavailable{};
}

}  // namespace wayfern
