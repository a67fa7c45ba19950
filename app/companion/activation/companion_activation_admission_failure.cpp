#include "app/companion/activation/companion_activation_admission_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationAdmissionFailure, COMPANION_ACTIVATION_ADMISSION_FAILURE_CASES);

}  // namespace wayfern
