#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_server.hpp"

#include <algorithm>
#include <utility>

namespace wayfern {

class SimulatedFullscreenTileServer::OperationBridge final : public FullscreenTileOperationBridge {
 public:
  explicit OperationBridge(SimulatedFullscreenTileServer& server) : server_(&server) {}
  bool acceptsOperations() const override { return !server_->script.operationBridgeRefusesOperations; }
  void performAsynchronously(std::shared_ptr<const FullscreenTileBridgedOperation> operation) override {
    server_->perform(*operation);
  }

 private:
  SimulatedFullscreenTileServer* server_;
};

SimulatedFullscreenTileServer::SimulatedFullscreenTileServer(std::int32_t ownProcessID) : ownProcessID_(ownProcessID) {}

void SimulatedFullscreenTileServer::placeWindow(std::uint32_t window, std::optional<std::vector<std::uint64_t>> spaces) {
  windowSpaces_[window] = std::move(spaces);
}

void SimulatedFullscreenTileServer::setSpaceType(std::uint64_t space, std::int64_t type) { spaceTypes_[space] = type; }

void SimulatedFullscreenTileServer::placeFullscreenWindow(std::uint32_t window, std::uint64_t space) {
  placeWindow(window, std::vector<std::uint64_t>{space});
  setSpaceType(space, kFullscreenSpaceType);
}

void SimulatedFullscreenTileServer::endFullscreen(std::uint64_t space, bool spaceRetained) {
  std::vector<SimulatedFullscreenTilePanel*> leaving;
  for (auto& [id, tile] : tiles_) {
    if (tile.parent != space) continue;
    tile.destruction = Pending{script.queriesBeforeTileDestroyed};
    leaving.insert(leaving.end(), tile.panels.begin(), tile.panels.end());
  }
  if (!spaceRetained) spaceTypes_.erase(space);
  for (SimulatedFullscreenTilePanel* panel : leaving) panel->leaveFullScreenForSystemExit();
}

std::unique_ptr<SimulatedFullscreenTilePanel> SimulatedFullscreenTileServer::makePanel(std::int64_t windowNumber) {
  return std::make_unique<SimulatedFullscreenTilePanel>(*this, windowNumber);
}

std::vector<std::int32_t> SimulatedFullscreenTileServer::ownersOf(std::uint64_t tile) const {
  const auto found = tiles_.find(tile);
  return found == tiles_.end() ? std::vector<std::int32_t>{} : found->second.owners;
}

bool SimulatedFullscreenTileServer::openFramework() {
  ++calls_;
  ++frameworkOpenings_;
  return script.frameworkPresent;
}

bool SimulatedFullscreenTileServer::resolves(MacOSFullscreenTileSymbol symbol) {
  ++calls_;
  return !script.missingSymbols.contains(symbol);
}

std::int32_t SimulatedFullscreenTileServer::mainConnectionID() {
  ++calls_;
  return script.connectionID;
}

std::optional<std::vector<std::uint64_t>> SimulatedFullscreenTileServer::copySpacesForWindows(
    std::int32_t, std::uint32_t mask, std::span<const std::uint32_t> windows) {
  ++calls_;
  if (mask != kAllSpacesMask || windows.size() != 1) return std::nullopt;
  const auto found = windowSpaces_.find(windows.front());
  return found == windowSpaces_.end() ? std::nullopt : found->second;
}

std::int64_t SimulatedFullscreenTileServer::spaceType(std::int32_t, std::uint64_t space) {
  ++calls_;
  const auto found = spaceTypes_.find(space);
  return found == spaceTypes_.end() ? 0 : found->second;
}

std::optional<std::string> SimulatedFullscreenTileServer::copySpaceName(std::int32_t, std::uint64_t space) {
  ++calls_;
  const auto found = tiles_.find(space);
  if (found == tiles_.end() || script.tilesHaveNoName) return std::nullopt;
  return found->second.name;
}

std::uint64_t SimulatedFullscreenTileServer::createTile(std::int32_t, std::uint64_t parent,
                                                        const FullscreenTileCreationOptions& options) {
  ++calls_;
  creations_.push_back(options);
  if (script.refusesTileCreation || spaceTypes_.find(parent) == spaceTypes_.end()) return 0;
  const std::uint64_t id = ++nextTile_;
  Tile& tile = tiles_[id];
  tile.parent = parent;
  tile.name = "tile-" + std::to_string(id);
  tile.listing = Pending{script.queriesBeforeTileListed};
  return id;
}

std::optional<std::vector<std::uint64_t>> SimulatedFullscreenTileServer::copyTileSpaces(std::int32_t, std::uint64_t parent) {
  ++calls_;
  if (script.tileSpacesUnreadable || !spaceTypes_.contains(parent)) return std::nullopt;
  std::vector<std::uint64_t> listed;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    Tile& tile = it->second;
    if (tile.parent != parent) {
      ++it;
      continue;
    }
    if (tile.destruction && tile.destruction->due()) {
      it = tiles_.erase(it);
      continue;
    }
    if (tile.listing.due()) listed.push_back(it->first);
    tile.listing.pass();
    if (tile.destruction) tile.destruction->pass();
    ++it;
  }
  return listed;
}

std::optional<std::vector<std::int32_t>> SimulatedFullscreenTileServer::copySpaceOwners(std::int32_t, std::uint64_t tile) {
  ++calls_;
  const auto found = tiles_.find(tile);
  if (script.ownersUnreadable || found == tiles_.end()) return std::nullopt;
  Tile& entry = found->second;
  for (auto it = entry.ownerRemovals.begin(); it != entry.ownerRemovals.end();) {
    if (!it->second.due()) {
      it->second.pass();
      ++it;
      continue;
    }
    std::erase(entry.owners, it->first);
    it = entry.ownerRemovals.erase(it);
  }
  return entry.owners;
}

std::expected<std::shared_ptr<FullscreenTileOperationBridge>, FullscreenTileBridgedRefusal>
SimulatedFullscreenTileServer::makeOperationBridge() {
  ++calls_;
  if (script.operationBridgeClassMissing) return std::unexpected(FullscreenTileBridgedRefusal::classUnavailable);
  ++operationBridgesMade_;
  return std::make_shared<OperationBridge>(*this);
}

std::expected<std::shared_ptr<const FullscreenTileBridgedOperation>, FullscreenTileBridgedRefusal>
SimulatedFullscreenTileServer::makeOperation(const FullscreenTileBridgedOperation& operation) {
  ++calls_;
  if (const auto refused = script.refusedOperations.find(operation.kind); refused != script.refusedOperations.end()) {
    return std::unexpected(refused->second);
  }
  return std::make_shared<const FullscreenTileBridgedOperation>(operation);
}

std::optional<AppKitGlobalRect> SimulatedFullscreenTileServer::admitPanel(const std::string& name, bool takeOwnership,
                                                                          SimulatedFullscreenTilePanel& panel) {
  const auto found = std::find_if(tiles_.begin(), tiles_.end(), [&](const auto& entry) { return entry.second.name == name; });
  if (found == tiles_.end()) return std::nullopt;
  Tile& tile = found->second;
  if (takeOwnership && std::find(tile.owners.begin(), tile.owners.end(), ownProcessID_) == tile.owners.end()) {
    tile.owners.push_back(ownProcessID_);
  }
  tile.panels.push_back(&panel);
  return script.tileFrame;
}

void SimulatedFullscreenTileServer::forgetPanel(SimulatedFullscreenTilePanel& panel) {
  for (auto& [id, tile] : tiles_) std::erase(tile.panels, &panel);
}

void SimulatedFullscreenTileServer::perform(const FullscreenTileBridgedOperation& operation) {
  performed_.push_back(operation);
  const auto found = tiles_.find(operation.tileID);
  if (found == tiles_.end()) return;
  Tile& tile = found->second;
  if (operation.kind == MacOSFullscreenTileOperation::removeOwner) {
    tile.ownerRemovals[operation.owner] = Pending{script.queriesBeforeOwnerRemoved};
  } else {
    tile.destruction = Pending{script.queriesBeforeTileDestroyed};
  }
}

}  // namespace wayfern
