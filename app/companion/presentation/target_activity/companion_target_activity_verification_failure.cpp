#include "app/companion/presentation/target_activity/companion_target_activity_verification_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionTargetActivityVerificationFailure,
                                COMPANION_TARGET_ACTIVITY_VERIFICATION_FAILURE_CASES);

}  // namespace wayfern
