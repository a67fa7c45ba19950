#pragma once
// How the companion panel is presented, whether its target's application is active, and how far the
// full-screen tile the panel may share with its target has got.
#include "foundation/text/case_name.hpp"

namespace wayfern {

// desktopAttachment: beside the target on the desktop; fullscreenTile: sharing the full-screen target's space.
FOUNDATION_NAMED_ENUM(CompanionPresentationMode, desktopAttachment, fullscreenTile);

FOUNDATION_NAMED_ENUM(CompanionTargetApplicationState, active, inactive);

// Which state the presenter's tile bridge is in; the bridge keeps the tile's record beside it, which the
// coordinator never reads.
FOUNDATION_NAMED_ENUM(CompanionFullscreenTileBridgePhase, entering, active, systemExitPending, closing, inactive);

// The exit-related view of the tile: systemExitPending once an exit was requested and the system has not
// finished it.
FOUNDATION_NAMED_ENUM(CompanionFullscreenTileExitState, inactive, active, systemExitPending);

// After the tile has gone: whether the full-screen space it belonged to was removed.
FOUNDATION_NAMED_ENUM(CompanionFullscreenTileExitEvidence, parentFullscreenSpaceRemoved, parentFullscreenSpaceRetained);

// The class of the visible desktop panel's window level: normal (0), floating (3) or any other.
FOUNDATION_NAMED_ENUM(CompanionDesktopPanelLevel, normal, floating, other);

// entering, active and closing all still hold a tile.
constexpr CompanionFullscreenTileExitState companionFullscreenTileExitState(CompanionFullscreenTileBridgePhase phase) {
  switch (phase) {
    case CompanionFullscreenTileBridgePhase::inactive:
      return CompanionFullscreenTileExitState::inactive;
    case CompanionFullscreenTileBridgePhase::systemExitPending:
      return CompanionFullscreenTileExitState::systemExitPending;
    case CompanionFullscreenTileBridgePhase::entering:
    case CompanionFullscreenTileBridgePhase::active:
    case CompanionFullscreenTileBridgePhase::closing:
      break;
  }
  return CompanionFullscreenTileExitState::active;
}

}  // namespace wayfern
