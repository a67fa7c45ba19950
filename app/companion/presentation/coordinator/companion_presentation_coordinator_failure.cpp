#include "app/companion/presentation/coordinator/companion_presentation_coordinator_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionPresentationCoordinatorFailure,
                                COMPANION_PRESENTATION_COORDINATOR_FAILURE_CASES);

}  // namespace wayfern
