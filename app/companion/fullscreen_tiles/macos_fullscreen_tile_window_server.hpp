#pragma once
// MacOSFullscreenTileWindowServer: the tile bridge's calls into the window server's tile interface and
// the panel's toolkit methods, each turning a missing or refusing piece into the bridge's failure: the
// framework is opened once, every function is resolved again where it is used, and the object that takes
// bridged operations is made once and kept, with every operation submitted through it, until the tile's
// destruction was seen. Main thread only.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/fullscreen_tile_panel.hpp"
#include "app/companion/fullscreen_tiles/fullscreen_tile_spaces.hpp"
#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"

namespace wayfern {

template <class Value = void>
using FullscreenTileResult = std::expected<Value, MacOSFullscreenTileBridgeFailure>;

class MacOSFullscreenTileWindowServer {
 public:
  explicit MacOSFullscreenTileWindowServer(FullscreenTileSpaces& spaces) : spaces_(&spaces) {}

  // Greater than 0.
  FullscreenTileResult<std::int32_t> mainConnection();
  // The target window's first space, which must be a full-screen one.
  FullscreenTileResult<std::uint64_t> parentSpaceOf(std::int32_t connection, std::uint32_t targetWindow);
  FullscreenTileResult<std::uint64_t> createTile(std::int32_t connection, std::uint64_t parent,
                                                 const FullscreenTileCreationOptions& options);
  // Reads the tile's name and has the panel enter full screen on it, taking ownership.
  FullscreenTileResult<> enterTile(std::int32_t connection, FullscreenTilePanel& panel, std::uint64_t tile);
  static FullscreenTileResult<> leaveFullScreen(FullscreenTilePanel& panel);
  static FullscreenTileResult<AppKitGlobalRect> tileFrame(const FullscreenTilePanel& panel);
  // None where the server gave no list; the caller decides what that means.
  FullscreenTileResult<std::optional<std::vector<std::uint64_t>>> tileSpacesOf(std::int32_t connection,
                                                                               std::uint64_t parent);
  FullscreenTileResult<std::vector<std::int32_t>> ownersOf(std::int32_t connection, std::uint64_t tile);
  // Creates the operation and submits it through the kept bridged object.
  FullscreenTileResult<> submit(const FullscreenTileBridgedOperation& operation);

  std::size_t retainedOperationCount() const { return retainedOperations_.size(); }
  void releaseRetainedOperations() { retainedOperations_.clear(); }

 private:
  FullscreenTileResult<> resolve(MacOSFullscreenTileSymbol symbol);
  FullscreenTileResult<FullscreenTileOperationBridge*> operationBridge(MacOSFullscreenTileOperation kind);

  FullscreenTileSpaces* spaces_;
  std::optional<bool> frameworkOpened_;
  std::shared_ptr<FullscreenTileOperationBridge> retainedOperationBridge_;
  std::vector<std::shared_ptr<const FullscreenTileBridgedOperation>> retainedOperations_;
};

}  // namespace wayfern
