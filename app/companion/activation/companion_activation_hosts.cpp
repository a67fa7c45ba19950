#include "app/companion/activation/companion_activation_hosts.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionHostRemovalError, COMPANION_HOST_REMOVAL_ERROR_CASES);

}  // namespace wayfern
