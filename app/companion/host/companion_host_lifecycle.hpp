#pragma once
// Where one companion host is in its one life. `stopped` and `failed` are terminal: a host in either has
// ended its conversation's current page and may leave the collection.
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(CompanionHostLifecycle, inactive, starting, active, stopping, stopped, failed);

inline bool isTerminal(CompanionHostLifecycle lifecycle) {
  return lifecycle == CompanionHostLifecycle::stopped || lifecycle == CompanionHostLifecycle::failed;
}

}  // namespace wayfern
