#include "app/companion/presentation/target_activity/companion_explicit_target_activation_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionExplicitTargetActivationFailure,
                                COMPANION_EXPLICIT_TARGET_ACTIVATION_FAILURE_CASES);

}  // namespace wayfern
