#pragma once
// Where a companion's presentation coordinator is in its one life: started once, stopped once, or failed
// for good. Nothing leads out of `failed`.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionPresentationCoordinatorLifecycle, inactive, starting, running, stopping, stopped,
                      failed);

}  // namespace wayfern
