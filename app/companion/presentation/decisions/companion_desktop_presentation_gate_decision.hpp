#pragma once
// Whether the companion may be presented beside a windowed target now: not while its panel still sits in
// a full-screen tile. The tile is left only once the window server reported the target's windowed
// geometry; an exit the system already began is followed to its end first.
#include <chrono>
#include <optional>
#include <variant>

#include "app/companion/model/presentation/companion_presentation_state.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionDesktopPresentationGateDecision {
  // A tile is active and windowed geometry was observed at `observedAt`: start leaving the tile, citing it.
  OBSERVATION_CASE(initiateFromStableWindowedTargetEvidence, std::chrono::system_clock::time_point observedAt;);
  // No tile: present as a desktop attachment now.
  OBSERVATION_CASE(proceed, );
  // A tile is active but no windowed geometry has been observed yet.
  OBSERVATION_CASE(awaitStableWindowedTargetEvidence, );
  // The system is already leaving the tile.
  OBSERVATION_CASE(beginFullscreenExitResolution, );
  OBSERVATION_CASES(CompanionDesktopPresentationGateDecision, initiateFromStableWindowedTargetEvidence, proceed,
                    awaitStableWindowedTargetEvidence, beginFullscreenExitResolution);

  // `windowedGeometryObservedAt`: when windowed geometry of the target was last observed during a tile exit.
  static CompanionDesktopPresentationGateDecision decide(
      CompanionFullscreenTileExitState exitState,
      const std::optional<std::chrono::system_clock::time_point>& windowedGeometryObservedAt);
};

}  // namespace wayfern
