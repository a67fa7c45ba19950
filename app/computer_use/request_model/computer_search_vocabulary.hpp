#pragma once
// The small enumerations searches, inspects and scrolls share; each raw value is the case name.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(ComputerScrollAxis, horizontal, vertical)
FOUNDATION_NAMED_ENUM(ComputerSearchDirection, up, down, left, right)
FOUNDATION_NAMED_ENUM(ComputerSearchDeadlineStage, initialTreeRead, scopedTreeRead, scrollPositionRead, scrollDispatch,
                      postScrollTreeRead)
FOUNDATION_NAMED_ENUM(ComputerSearchCoverageStopReason, timeBudgetReached, traversalLimitReached,
                      accessibilityReadIncomplete, childrenReadFailed)

}  // namespace wayfern
