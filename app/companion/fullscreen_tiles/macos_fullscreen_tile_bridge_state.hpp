#pragma once
// Where the full-screen tile bridge stands, and the tile it stands in.
#include <cstdint>
#include <optional>

#include "app/companion/model/presentation/companion_presentation_state.hpp"

namespace wayfern {

struct MacOSFullscreenTileActivation {
  std::uint64_t parentSpaceID = 0;  // the target's full-screen space
  std::uint64_t tileSpaceID = 0;    // the tile made for the panel
  std::int32_t ownerProcessID = 0;  // this application's, as the tile's owner
  friend bool operator==(const MacOSFullscreenTileActivation&, const MacOSFullscreenTileActivation&) = default;
};

// `entering`, `active`, `systemExitPending` and `closing` carry their tile; `inactive` carries none.
class MacOSFullscreenTileBridgeState {
 public:
  static MacOSFullscreenTileBridgeState inactive() { return {CompanionFullscreenTileBridgePhase::inactive, std::nullopt}; }
  static MacOSFullscreenTileBridgeState entering(MacOSFullscreenTileActivation tile) {
    return {CompanionFullscreenTileBridgePhase::entering, tile};
  }
  static MacOSFullscreenTileBridgeState active(MacOSFullscreenTileActivation tile) {
    return {CompanionFullscreenTileBridgePhase::active, tile};
  }
  static MacOSFullscreenTileBridgeState systemExitPending(MacOSFullscreenTileActivation tile) {
    return {CompanionFullscreenTileBridgePhase::systemExitPending, tile};
  }
  static MacOSFullscreenTileBridgeState closing(MacOSFullscreenTileActivation tile) {
    return {CompanionFullscreenTileBridgePhase::closing, tile};
  }

  CompanionFullscreenTileBridgePhase phase() const { return phase_; }
  // None only while inactive.
  const std::optional<MacOSFullscreenTileActivation>& activation() const { return activation_; }
  friend bool operator==(const MacOSFullscreenTileBridgeState&, const MacOSFullscreenTileBridgeState&) = default;

 private:
  MacOSFullscreenTileBridgeState(CompanionFullscreenTileBridgePhase phase, std::optional<MacOSFullscreenTileActivation> tile)
      : phase_(phase), activation_(tile) {}
  CompanionFullscreenTileBridgePhase phase_;
  std::optional<MacOSFullscreenTileActivation> activation_;
};

}  // namespace wayfern
