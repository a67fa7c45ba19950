#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_window_server.hpp"

#include <array>
#include <utility>

namespace wayfern {
namespace {

using Failure = MacOSFullscreenTileBridgeFailure;

Failure bridgedRefusal(FullscreenTileBridgedRefusal refusal, MacOSFullscreenTileOperation kind) {
  return refusal == FullscreenTileBridgedRefusal::classUnavailable ? Failure::bridgedOperationClassUnavailable(kind)
                                                                   : Failure::bridgedOperationInitializationFailed(kind);
}

}  // namespace

FullscreenTileResult<> MacOSFullscreenTileWindowServer::resolve(MacOSFullscreenTileSymbol symbol) {
  if (!frameworkOpened_) frameworkOpened_ = spaces_->openFramework();
  if (!*frameworkOpened_) {
    if (symbol == MacOSFullscreenTileSymbol::mainConnection) return std::unexpected(Failure::skyLightFrameworkUnavailable());
    return std::unexpected(Failure::symbolUnavailable(symbol));
  }
  if (!spaces_->resolves(symbol)) return std::unexpected(Failure::symbolUnavailable(symbol));
  return {};
}

FullscreenTileResult<std::int32_t> MacOSFullscreenTileWindowServer::mainConnection() {
  if (auto resolved = resolve(MacOSFullscreenTileSymbol::mainConnection); !resolved) return std::unexpected(resolved.error());
  const std::int32_t connection = spaces_->mainConnectionID();
  if (connection <= 0) return std::unexpected(Failure::mainConnectionUnavailable());
  return connection;
}

FullscreenTileResult<std::uint64_t> MacOSFullscreenTileWindowServer::parentSpaceOf(std::int32_t connection,
                                                                                    std::uint32_t targetWindow) {
  for (const auto symbol : {MacOSFullscreenTileSymbol::copySpacesForWindows, MacOSFullscreenTileSymbol::spaceType}) {
    if (auto resolved = resolve(symbol); !resolved) return std::unexpected(resolved.error());
  }
  const std::array windows{targetWindow};
  const auto spaces = spaces_->copySpacesForWindows(connection, kAllSpacesMask, windows);
  if (!spaces || spaces->empty()) return std::unexpected(Failure::targetSpaceResolutionFailed(targetWindow));
  const std::uint64_t space = spaces->front();
  if (spaces_->spaceType(connection, space) != kFullscreenSpaceType) {
    return std::unexpected(Failure::targetFullscreenSpaceUnavailable(targetWindow));
  }
  return space;
}

FullscreenTileResult<std::uint64_t> MacOSFullscreenTileWindowServer::createTile(
    std::int32_t connection, std::uint64_t parent, const FullscreenTileCreationOptions& options) {
  if (auto resolved = resolve(MacOSFullscreenTileSymbol::createTile); !resolved) return std::unexpected(resolved.error());
  const std::uint64_t tile = spaces_->createTile(connection, parent, options);
  if (tile == 0) return std::unexpected(Failure::tileCreationRejected(parent));
  return tile;
}

FullscreenTileResult<> MacOSFullscreenTileWindowServer::enterTile(std::int32_t connection, FullscreenTilePanel& panel,
                                                                 std::uint64_t tile) {
  if (auto resolved = resolve(MacOSFullscreenTileSymbol::copySpaceName); !resolved) return std::unexpected(resolved.error());
  const auto name = spaces_->copySpaceName(connection, tile);
  if (!name) return std::unexpected(Failure::tileNameUnavailable(tile));
  if (!panel.answers(MacOSFullscreenTileSelector::enter)) {
    return std::unexpected(Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::enter));
  }
  if (!panel.enterFullScreenModeOnTileSpace(*name, true)) return std::unexpected(Failure::appKitEntryRejected(tile));
  return {};
}

FullscreenTileResult<> MacOSFullscreenTileWindowServer::leaveFullScreen(FullscreenTilePanel& panel) {
  if (!panel.answers(MacOSFullscreenTileSelector::detach)) {
    return std::unexpected(Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::detach));
  }
  panel.tearDownFullScreenWithoutDestroyingSpace();
  return {};
}

FullscreenTileResult<AppKitGlobalRect> MacOSFullscreenTileWindowServer::tileFrame(const FullscreenTilePanel& panel) {
  if (!panel.answers(MacOSFullscreenTileSelector::tileFrame)) {
    return std::unexpected(Failure::appKitSelectorUnavailable(MacOSFullscreenTileSelector::tileFrame));
  }
  return panel.fullScreenTileFrame();
}

FullscreenTileResult<std::optional<std::vector<std::uint64_t>>> MacOSFullscreenTileWindowServer::tileSpacesOf(
    std::int32_t connection, std::uint64_t parent) {
  if (auto resolved = resolve(MacOSFullscreenTileSymbol::copyTileSpaces); !resolved) return std::unexpected(resolved.error());
  return spaces_->copyTileSpaces(connection, parent);
}

FullscreenTileResult<std::vector<std::int32_t>> MacOSFullscreenTileWindowServer::ownersOf(std::int32_t connection,
                                                                                         std::uint64_t tile) {
  if (auto resolved = resolve(MacOSFullscreenTileSymbol::copySpaceOwners); !resolved) return std::unexpected(resolved.error());
  auto owners = spaces_->copySpaceOwners(connection, tile);
  if (!owners) return std::unexpected(Failure::ownerQueryFailed(tile));
  return std::move(*owners);
}

FullscreenTileResult<FullscreenTileOperationBridge*> MacOSFullscreenTileWindowServer::operationBridge(
    MacOSFullscreenTileOperation kind) {
  if (!retainedOperationBridge_) {
    auto made = spaces_->makeOperationBridge();
    if (!made) return std::unexpected(bridgedRefusal(made.error(), kind));
    retainedOperationBridge_ = std::move(*made);
  }
  return retainedOperationBridge_.get();
}

FullscreenTileResult<> MacOSFullscreenTileWindowServer::submit(const FullscreenTileBridgedOperation& operation) {
  auto made = spaces_->makeOperation(operation);
  if (!made) return std::unexpected(bridgedRefusal(made.error(), operation.kind));
  auto bridge = operationBridge(operation.kind);
  if (!bridge) return std::unexpected(bridge.error());
  if (!(*bridge)->acceptsOperations()) return std::unexpected(Failure::bridgedOperationSubmissionUnavailable());
  retainedOperations_.push_back(*made);
  (*bridge)->performAsynchronously(std::move(*made));
  return {};
}

}  // namespace wayfern
