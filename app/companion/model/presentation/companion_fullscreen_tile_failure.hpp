#pragma once
// Failures of the presenter's full-screen tile bridge, which shows the panel as a tile beside a full-screen
// target.
#include <cstdint>
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionFullscreenTileFailure {
  OBSERVATION_CASE(invalidRequestedWidth, double width = 0;);
  OBSERVATION_CASE(invalidPanelWindowID, std::int64_t windowID = 0;);
  OBSERVATION_CASE(invalidTargetWindowID, std::uint32_t windowID = 0;);
  OBSERVATION_CASE(appKitExitPostconditionTimedOut, bool didExitObserved = false; bool fullScreenStylePresent = false;);
  OBSERVATION_CASE(platformContractUnavailable, );
  OBSERVATION_CASE(targetFullscreenSpaceUnavailable, );
  OBSERVATION_CASE(tileCreationRejected, );
  OBSERVATION_CASE(appKitEntryRejected, );
  OBSERVATION_CASE(appKitDetachUnavailable, );
  OBSERVATION_CASE(ownerRemovalRejected, );
  OBSERVATION_CASE(tileDestructionRejected, );
  OBSERVATION_CASE(enterPostconditionTimedOut, );
  OBSERVATION_CASE(ownerRemovalPostconditionTimedOut, );
  OBSERVATION_CASE(destructionPostconditionTimedOut, );
  OBSERVATION_CASE(systemExitPostconditionTimedOut, );
  OBSERVATION_CASE(entryRequestedWhileTileActive, );
  OBSERVATION_CASE(activeTileMissing, );
  OBSERVATION_CASE(unexpectedTileExitWhileTargetFullscreen, );
  OBSERVATION_CASE(cancelled, );
  OBSERVATION_CASES_OUT_OF_LINE(CompanionFullscreenTileFailure, invalidRequestedWidth, invalidPanelWindowID,
                                invalidTargetWindowID, appKitExitPostconditionTimedOut, platformContractUnavailable,
                                targetFullscreenSpaceUnavailable, tileCreationRejected, appKitEntryRejected,
                                appKitDetachUnavailable, ownerRemovalRejected, tileDestructionRejected,
                                enterPostconditionTimedOut, ownerRemovalPostconditionTimedOut,
                                destructionPostconditionTimedOut, systemExitPostconditionTimedOut,
                                entryRequestedWhileTileActive, activeTileMissing,
                                unexpectedTileExitWhileTargetFullscreen, cancelled);
};

}  // namespace wayfern
