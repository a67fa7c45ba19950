#pragma once
// What closing the companion did to the target window's geometry, handed back by `stop` to the host.
#include <variant>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator_failure.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionCloseGeometryOutcome {
  // A check or an operation failed; the target may be partly restored.
  OBSERVATION_CASE(notRestored, CompanionPresentationCoordinatorFailure failure;);
  // Nothing to restore: no room was made, the panel was in a full-screen tile, or the coordinator was not
  // running.
  OBSERVATION_CASE(noReservation, );
  OBSERVATION_CASE(restored, );
  // The user changed a component, or no component was due.
  OBSERVATION_CASE(skippedBecauseUserChangedGeometry, );
  OBSERVATION_CASES(CompanionCloseGeometryOutcome, notRestored, noReservation, restored,
                    skippedBecauseUserChangedGeometry);
};

}  // namespace wayfern
