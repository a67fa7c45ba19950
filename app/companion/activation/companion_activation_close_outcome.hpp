#pragma once
// What a close that succeeded did to the target window's geometry, case for case what the host's stop
// reported. A failed restoration does not fail the close: the companion is released all the same.
#include "app/companion/presentation/coordinator/companion_close_geometry_outcome.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionActivationCloseOutcome {
  OBSERVATION_CASE(geometryNotRestored, CompanionPresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(noGeometryReservation, );
  OBSERVATION_CASE(geometryRestored, );
  OBSERVATION_CASE(geometryRestorationSkippedBecauseUserChangedGeometry, );
  OBSERVATION_CASES(CompanionActivationCloseOutcome, geometryNotRestored, noGeometryReservation, geometryRestored,
                    geometryRestorationSkippedBecauseUserChangedGeometry);

  static CompanionActivationCloseOutcome of(const CompanionCloseGeometryOutcome& geometry);
};

}  // namespace wayfern
