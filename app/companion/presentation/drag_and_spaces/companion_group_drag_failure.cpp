#include "app/companion/presentation/drag_and_spaces/companion_group_drag_failure.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionGroupDragFailure, COMPANION_GROUP_DRAG_FAILURE_CASES);

}  // namespace wayfern
