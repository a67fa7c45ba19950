#pragma once
// Why the companion waits instead of hiding or being presented; also the payload of the coordinator's
// awaiting presentation state.
#include <variant>

#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_fact.hpp"

namespace wayfern {

struct CompanionSnapshotAwaitingReason {
  // The fact has not been observed yet (the policy waits for no other unavailable reason).
  OBSERVATION_CASE(lifecycle, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};);
  OBSERVATION_CASE(fullscreen, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};);
  OBSERVATION_CASE(spacePhase, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};);
  OBSERVATION_CASE(visibility, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};);
  OBSERVATION_CASE(geometry, WindowFactUnavailableReason reason = WindowFactUnavailableReason::notObserved{};);
  // The snapshot's revision is 0.
  OBSERVATION_CASE(initialRevision, );
  // The desktop is between spaces.
  OBSERVATION_CASE(spaceTransition, );
  // Set by the coordinator itself while a change of the target's geometry awaits confirmation.
  OBSERVATION_CASE(targetGeometryObservation, );
  OBSERVATION_CASES(CompanionSnapshotAwaitingReason, lifecycle, fullscreen, spacePhase, visibility, geometry,
                    initialRevision, spaceTransition, targetGeometryObservation);
};

}  // namespace wayfern
