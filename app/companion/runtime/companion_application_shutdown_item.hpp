#pragma once
// What application shutdown did with one claim of the activation registry.
#include "app/companion/activation/companion_activation_close_outcome.hpp"
#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/windows/observation_model/observation_cases.hpp"

namespace wayfern {

struct CompanionApplicationShutdownItem {
  // An active companion was closed; how its target window's geometry came back.
  OBSERVATION_CASE(closed, CompanionActivationID activationID; CompanionActivationCloseOutcome outcome;);
  // A claim that was not active, or whose lifecycle operation was still running when the termination
  // budget ran out: left as it was.
  OBSERVATION_CASE(unresolved, CompanionActivationClaim claim;);
  // Closing an active companion failed at one of the close steps; the claim is where that step left it.
  OBSERVATION_CASE(failed, CompanionActivationID activationID; CompanionActivationControllerFailure failure;);
  OBSERVATION_CASES(CompanionApplicationShutdownItem, closed, unresolved, failed);
};

}  // namespace wayfern
