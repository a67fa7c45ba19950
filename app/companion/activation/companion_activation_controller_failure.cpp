#include "app/companion/activation/companion_activation_controller_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationControllerFailure, COMPANION_ACTIVATION_CONTROLLER_FAILURE_CASES);

}  // namespace wayfern
