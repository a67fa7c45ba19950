#pragma once
// Why an activation of the target asked for from outside the coordinator (the user opening the companion
// again) did not happen or did not complete. Reported to the caller only.
#include <variant>

#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "app/companion/model/target_work/companion_target_activation.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// activation: the target activator failed; presentation: the presenter failed once the target was active;
// presentationNotVisible: the companion is not visible; snapshotUnavailable: no snapshot was admitted yet;
// activationAlreadyInProgress: a click or explicit activation is in flight; coordinatorUnavailable: the
// coordinator went before the activation ran.
#define COMPANION_EXPLICIT_TARGET_ACTIVATION_FAILURE_CASES \
  ((activation, CompanionTargetActivationFailure))         \
  ((presentation, CompanionPresentationFailure))           \
  ((presentationNotVisible))                               \
  ((snapshotUnavailable))                                  \
  ((activationAlreadyInProgress))                          \
  ((coordinatorUnavailable))

class CompanionExplicitTargetActivationFailure {
 public:
  using Payload = std::variant<std::monostate, CompanionTargetActivationFailure, CompanionPresentationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionExplicitTargetActivationFailure,
                           COMPANION_EXPLICIT_TARGET_ACTIVATION_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
