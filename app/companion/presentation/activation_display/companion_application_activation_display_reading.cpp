#include "app/companion/presentation/activation_display/companion_application_activation_display_reading.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionApplicationActivationDisplayResolutionFailure,
                                COMPANION_APPLICATION_ACTIVATION_DISPLAY_RESOLUTION_FAILURE_CASES);

}  // namespace wayfern
