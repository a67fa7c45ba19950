#pragma once
// What giving one component of the target's frame back on close did.
#include <variant>

#include "app/companion/presentation/coordinator/companion_presentation_coordinator_failure.hpp"
#include "app/companion/presentation/room_making/companion_target_geometry_reservation.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionGeometryComponentRestoreResult {
  // The operator's fresh read showed the user changed the component: the reservation now marks it.
  OBSERVATION_CASE(skipped, CompanionTargetGeometryReservation reservation;);
  OBSERVATION_CASE(failed, CompanionPresentationCoordinatorFailure failure;);
  OBSERVATION_CASE(restored, );
  OBSERVATION_CASES(CompanionGeometryComponentRestoreResult, skipped, failed, restored);
};

}  // namespace wayfern
