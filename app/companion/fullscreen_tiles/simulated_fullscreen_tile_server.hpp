#pragma once
// SimulatedFullscreenTileServer: a window server with tile spaces for tests, as scriptable as the
// bridge's failure cases need: the framework or any function, class or initialiser missing, the answers
// a test chooses for the target window's spaces, tiles created or refused, and effects that show after
// a number of queries (or never). Its panels (SimulatedFullscreenTilePanel) enter its tiles; the system
// taking a target out of full screen (`endFullscreen`) removes the tiles and posts the panels' exit
// notifications. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/fullscreen_tile_spaces.hpp"
#include "app/companion/fullscreen_tiles/simulated_fullscreen_tile_panel.hpp"

namespace wayfern {

// How many queries pass before an effect shows; never: it does not show.
inline constexpr int kFullscreenTileEffectNever = -1;

struct SimulatedFullscreenTileScript {
  bool frameworkPresent = true;
  std::set<MacOSFullscreenTileSymbol> missingSymbols;
  std::int32_t connectionID = 7;
  bool refusesTileCreation = false;
  bool tilesHaveNoName = false;
  bool tileSpacesUnreadable = false;  // copyTileSpaces answers nothing for every parent
  bool ownersUnreadable = false;
  int queriesBeforeTileListed = 0;   // copyTileSpaces calls that do not yet list a new tile
  int queriesBeforeOwnerRemoved = 0;  // copySpaceOwners calls that still list a removed owner
  int queriesBeforeTileDestroyed = 0;  // copyTileSpaces calls that still list a destroyed tile
  bool operationBridgeClassMissing = false;
  bool operationBridgeRefusesOperations = false;
  std::map<MacOSFullscreenTileOperation, FullscreenTileBridgedRefusal> refusedOperations;
  AppKitGlobalRect tileFrame{{1000, 0, 920, 1080}};  // where a panel entering a tile is put
};

class SimulatedFullscreenTileServer final : public FullscreenTileSpaces {
 public:
  // `ownProcessID` is the process a panel entering a tile records as its owner.
  explicit SimulatedFullscreenTileServer(std::int32_t ownProcessID);

  SimulatedFullscreenTileScript script;

  // The window's spaces; none: the server answers nothing for it.
  void placeWindow(std::uint32_t window, std::optional<std::vector<std::uint64_t>> spaces);
  void setSpaceType(std::uint64_t space, std::int64_t type);
  // A full-screen space of that ID holding `window`.
  void placeFullscreenWindow(std::uint32_t window, std::uint64_t space);
  // The system takes the space's window out of full screen: its tiles are destroyed (after
  // `queriesBeforeTileDestroyed`), the space goes unless `spaceRetained`, and every panel in one of its
  // tiles leaves full screen.
  void endFullscreen(std::uint64_t space, bool spaceRetained);
  std::unique_ptr<SimulatedFullscreenTilePanel> makePanel(std::int64_t windowNumber);

  // Readings for tests.
  std::size_t callCount() const { return calls_; }
  const std::vector<FullscreenTileCreationOptions>& creations() const { return creations_; }
  const std::vector<FullscreenTileBridgedOperation>& performed() const { return performed_; }
  int operationBridgesMade() const { return operationBridgesMade_; }
  int frameworkOpenings() const { return frameworkOpenings_; }
  bool tileExists(std::uint64_t tile) const { return tiles_.contains(tile); }
  std::vector<std::int32_t> ownersOf(std::uint64_t tile) const;

  bool openFramework() override;
  bool resolves(MacOSFullscreenTileSymbol symbol) override;
  std::int32_t mainConnectionID() override;
  std::optional<std::vector<std::uint64_t>> copySpacesForWindows(std::int32_t connection, std::uint32_t mask,
                                                                std::span<const std::uint32_t> windows) override;
  std::int64_t spaceType(std::int32_t connection, std::uint64_t space) override;
  std::optional<std::string> copySpaceName(std::int32_t connection, std::uint64_t space) override;
  std::uint64_t createTile(std::int32_t connection, std::uint64_t parent, const FullscreenTileCreationOptions& options) override;
  std::optional<std::vector<std::uint64_t>> copyTileSpaces(std::int32_t connection, std::uint64_t parent) override;
  std::optional<std::vector<std::int32_t>> copySpaceOwners(std::int32_t connection, std::uint64_t tile) override;
  std::expected<std::shared_ptr<FullscreenTileOperationBridge>, FullscreenTileBridgedRefusal> makeOperationBridge() override;
  std::expected<std::shared_ptr<const FullscreenTileBridgedOperation>, FullscreenTileBridgedRefusal> makeOperation(
      const FullscreenTileBridgedOperation& operation) override;

 private:
  friend class SimulatedFullscreenTilePanel;
  class OperationBridge;
  // A countdown of queries before an effect shows: 0 shows, below 0 never does.
  struct Pending {
    int queries = 0;
    bool due() const { return queries == 0; }
    void pass() {
      if (queries > 0) --queries;
    }
  };
  struct Tile {
    std::uint64_t parent = 0;
    std::string name;
    std::vector<std::int32_t> owners;
    Pending listing;
    std::optional<Pending> destruction;
    std::map<std::int32_t, Pending> ownerRemovals;
    std::vector<SimulatedFullscreenTilePanel*> panels;
  };

  // From the panel: entering the tile of that name; its frame, none when there is no such tile.
  std::optional<AppKitGlobalRect> admitPanel(const std::string& name, bool takeOwnership, SimulatedFullscreenTilePanel& panel);
  void forgetPanel(SimulatedFullscreenTilePanel& panel);
  void perform(const FullscreenTileBridgedOperation& operation);

  std::int32_t ownProcessID_;
  std::size_t calls_ = 0;
  std::map<std::uint32_t, std::optional<std::vector<std::uint64_t>>> windowSpaces_;
  std::map<std::uint64_t, std::int64_t> spaceTypes_;
  std::map<std::uint64_t, Tile> tiles_;
  std::uint64_t nextTile_ = 900;
  std::vector<FullscreenTileCreationOptions> creations_;
  std::vector<FullscreenTileBridgedOperation> performed_;
  int operationBridgesMade_ = 0;
  int frameworkOpenings_ = 0;
};

}  // namespace wayfern
