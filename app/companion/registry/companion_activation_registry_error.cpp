#include "app/companion/registry/companion_activation_registry_error.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionActivationRegistryError, COMPANION_ACTIVATION_REGISTRY_ERROR_CASES);

}  // namespace wayfern
