#include "app/companion/presentation/target_activity/companion_interaction_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionInteractionFailure, COMPANION_INTERACTION_FAILURE_CASES);

}  // namespace wayfern
