#pragma once
// FullscreenTileSpaces: the window server's tile interface as the bridge calls it, one call per function
// or class, each able to be missing. On X11 it is emulated (x11/); tests use the simulated tile server.
// Lists answer nothing where the server gave no answer or not a list; an empty list is an answer.
// Main thread only.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/companion/fullscreen_tiles/macos_fullscreen_tile_bridge_failure.hpp"

namespace wayfern {

inline constexpr std::int64_t kFullscreenSpaceType = 4;
// The spaces of a window: the current, the other and the user's spaces together.
inline constexpr std::uint32_t kAllSpacesMask = 7;

// The tile's creation options, exactly these five.
struct FullscreenTileCreationOptions {
  bool tileLimitedClipping = true;
  std::string appName;                     // this process's name
  bool disablesExitGesture = false;        // false: the system's own exit gesture still leaves the tile
  std::string fromSpace;                   // the empty text
  std::int64_t fullScreenWindowNumber = 0;  // the panel's
  friend bool operator==(const FullscreenTileCreationOptions&, const FullscreenTileCreationOptions&) = default;
};

// A bridged window-management operation, as created; its effect shows only in the spaces' answers.
struct FullscreenTileBridgedOperation {
  MacOSFullscreenTileOperation kind = MacOSFullscreenTileOperation::removeOwner;
  std::uint64_t tileID = 0;
  std::int32_t owner = 0;  // remove-owner only
  friend bool operator==(const FullscreenTileBridgedOperation&, const FullscreenTileBridgedOperation&) = default;
};

// Why a bridged object could not be made: its class is missing or unusable, or it would not initialise.
enum class FullscreenTileBridgedRefusal { classUnavailable, initializationFailed };

// The object that takes bridged operations.
class FullscreenTileOperationBridge {
 public:
  virtual ~FullscreenTileOperationBridge() = default;
  virtual bool acceptsOperations() const = 0;
  // Gives no answer; the operation works later, seen in the spaces' answers.
  virtual void performAsynchronously(std::shared_ptr<const FullscreenTileBridgedOperation> operation) = 0;
};

class FullscreenTileSpaces {
 public:
  virtual ~FullscreenTileSpaces() = default;

  // Opens the server's framework once, on the first call; false while it is absent.
  virtual bool openFramework() = 0;
  // Whether the function resolves now; asked at every use.
  virtual bool resolves(MacOSFullscreenTileSymbol symbol) = 0;

  virtual std::int32_t mainConnectionID() = 0;
  virtual std::optional<std::vector<std::uint64_t>> copySpacesForWindows(std::int32_t connection, std::uint32_t mask,
                                                                        std::span<const std::uint32_t> windows) = 0;
  virtual std::int64_t spaceType(std::int32_t connection, std::uint64_t space) = 0;
  virtual std::optional<std::string> copySpaceName(std::int32_t connection, std::uint64_t space) = 0;
  // The new tile space, 0 when refused.
  virtual std::uint64_t createTile(std::int32_t connection, std::uint64_t parent,
                                   const FullscreenTileCreationOptions& options) = 0;
  virtual std::optional<std::vector<std::uint64_t>> copyTileSpaces(std::int32_t connection, std::uint64_t parent) = 0;
  virtual std::optional<std::vector<std::int32_t>> copySpaceOwners(std::int32_t connection, std::uint64_t tile) = 0;

  virtual std::expected<std::shared_ptr<FullscreenTileOperationBridge>, FullscreenTileBridgedRefusal>
  makeOperationBridge() = 0;
  virtual std::expected<std::shared_ptr<const FullscreenTileBridgedOperation>, FullscreenTileBridgedRefusal>
  makeOperation(const FullscreenTileBridgedOperation& operation) = 0;
};

}  // namespace wayfern
