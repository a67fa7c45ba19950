#pragma once
// Why a host operation refused or failed: asked in the wrong lifecycle (nothing changed), a coordinator
// failure reported while the coordinator has not failed (nothing changed), or the coordinator's own
// start or stop failed (the host has failed and ended its page).
#include <string>
#include <variant>

#include "app/companion/host/companion_host_lifecycle.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_failure.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator_lifecycle.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_HOST_FAILURE_CASES                                    \
  ((startOutsideInactive, CompanionHostLifecycle))                      \
  ((stopOutsideActive, CompanionHostLifecycle))                         \
  ((coordinatorFailureExpected, CompanionPresentationCoordinatorLifecycle)) \
  ((coordinator, CompanionPresentationCoordinatorFailure))

class CompanionHostFailure {
 public:
  // The host's lifecycle when it refused; the coordinator's when it had not failed; the coordinator's failure.
  using Payload =
      std::variant<CompanionHostLifecycle, CompanionPresentationCoordinatorLifecycle, CompanionPresentationCoordinatorFailure>;
  FOUNDATION_FAILURE_CASES(CompanionHostFailure, COMPANION_HOST_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // "caseName(...)", for diagnostics.
  std::string text() const;
};

}  // namespace wayfern
