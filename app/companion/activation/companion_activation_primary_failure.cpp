#include "app/companion/activation/companion_activation_primary_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationPrimaryFailure, COMPANION_ACTIVATION_PRIMARY_FAILURE_CASES);
FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationRollbackFailure, COMPANION_ACTIVATION_ROLLBACK_FAILURE_CASES);

}  // namespace wayfern
