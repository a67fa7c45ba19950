#include "app/companion/hosts/companion_new_task_transition_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionNewTaskTransitionFailure, COMPANION_NEW_TASK_TRANSITION_FAILURE_CASES);

}  // namespace wayfern
