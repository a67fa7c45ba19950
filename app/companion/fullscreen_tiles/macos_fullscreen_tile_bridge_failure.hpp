#pragma once
// Why the full-screen tile bridge could not enter, leave or finish a tile: a piece of the window
// server's tile interface is missing or refused, an argument is out of range, a wait ran out, the bridge
// was in the wrong state, or the task was cancelled.
#include <cstdint>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The window server's tile functions, each resolved where it is used.
FOUNDATION_NAMED_ENUM(MacOSFullscreenTileSymbol, mainConnection, copySpacesForWindows, spaceType, copySpaceName,
                      createTile, copyTileSpaces, copySpaceOwners);
// The toolkit's tile methods of the panel.
FOUNDATION_NAMED_ENUM(MacOSFullscreenTileSelector, enter, detach, tileFrame);
// The bridged window-management operations.
FOUNDATION_NAMED_ENUM(MacOSFullscreenTileOperation, removeOwner, destroy);

#define MAC_OS_FULLSCREEN_TILE_BRIDGE_FAILURE_CASES                                                            \
  ((symbolUnavailable, MacOSFullscreenTileSymbol))                                                             \
  ((invalidPanelWindowID, std::int64_t))                                                                       \
  ((invalidTargetWindowID, std::uint32_t))                                                                     \
  ((invalidRequestedWidth, double))                                                                            \
  /* the target window's spaces */                                                                             \
  ((targetSpaceResolutionFailed, std::uint32_t))                                                               \
  ((targetFullscreenSpaceUnavailable, std::uint32_t))                                                          \
  /* the parent space */                                                                                       \
  ((tileCreationRejected, std::uint64_t))                                                                      \
  /* the tile space */                                                                                         \
  ((tileNameUnavailable, std::uint64_t))                                                                       \
  ((appKitSelectorUnavailable, MacOSFullscreenTileSelector))                                                   \
  ((appKitEntryRejected, std::uint64_t))                                                                       \
  ((bridgedOperationClassUnavailable, MacOSFullscreenTileOperation))                                           \
  ((bridgedOperationInitializationFailed, MacOSFullscreenTileOperation))                                       \
  ((tileSpaceQueryFailed, std::uint64_t))                                                                      \
  ((ownerQueryFailed, std::uint64_t))                                                                          \
  ((enterPostconditionTimedOut, std::uint64_t))                                                                \
  ((ownerRemovalPostconditionTimedOut, OwnerRemovalTimeout, ((std::uint64_t, tileID))((std::int32_t, owner)))) \
  ((destructionPostconditionTimedOut, std::uint64_t))                                                          \
  ((systemExitPostconditionTimedOut, std::uint64_t))                                                           \
  ((appKitExitPostconditionTimedOut, ToolkitExitTimeout,                                                       \
    ((std::uint64_t, tileID))((bool, didExitObserved))((bool, fullScreenStylePresent))))                       \
  ((skyLightFrameworkUnavailable))                                                                             \
  ((mainConnectionUnavailable))                                                                                \
  ((bridgedOperationSubmissionUnavailable))                                                                    \
  ((entryRequestedWhileTileActive))                                                                            \
  ((activeTileMissing))                                                                                        \
  ((cancelled))

class MacOSFullscreenTileBridgeFailure {
 public:
  struct OwnerRemovalTimeout {
    std::uint64_t tileID = 0;
    std::int32_t owner = 0;  // the process still listed as the tile's owner
    friend bool operator==(const OwnerRemovalTimeout&, const OwnerRemovalTimeout&) = default;
  };
  // What the toolkit showed when the wait for its exit ran out.
  struct ToolkitExitTimeout {
    std::uint64_t tileID = 0;
    bool didExitObserved = false;
    bool fullScreenStylePresent = false;
    friend bool operator==(const ToolkitExitTimeout&, const ToolkitExitTimeout&) = default;
  };
  using Payload = std::variant<std::monostate, MacOSFullscreenTileSymbol, std::int64_t, std::uint32_t, double,
                               std::uint64_t, MacOSFullscreenTileSelector, MacOSFullscreenTileOperation,
                               OwnerRemovalTimeout, ToolkitExitTimeout>;
  FOUNDATION_FAILURE_CASES(MacOSFullscreenTileBridgeFailure, MAC_OS_FULLSCREEN_TILE_BRIDGE_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
