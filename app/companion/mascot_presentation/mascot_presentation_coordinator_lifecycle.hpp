#pragma once
// The presentation coordinator's lifecycle: `idle` until target resolution first starts, `running` while
// its states are consumed, `finished` after every reset of target resolution (stopped, failed, ended or
// waiting for recovery); a recovery restart makes it `running` again.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MascotPresentationCoordinatorLifecycle, idle, running, finished);

}  // namespace wayfern
