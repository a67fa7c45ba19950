#include "app/shared_values/account/corvane_account_composition_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CorvaneAccountCompositionFailure, CORVANE_ACCOUNT_COMPOSITION_FAILURE_CASES);

}  // namespace wayfern
