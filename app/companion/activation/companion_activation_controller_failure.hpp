#pragma once
// The one failure of every activation controller operation: the refusal of admission, or the failure of
// the registry, the host collection or the closed-window proofs, each wrapped whole.
#include <variant>

#include "app/companion/activation/companion_activation_admission_failure.hpp"
#include "app/companion/activation/companion_activation_hosts.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store_failure.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_ACTIVATION_CONTROLLER_FAILURE_CASES   \
  ((admission, CompanionActivationAdmissionFailure))    \
  ((registry, CompanionActivationRegistryError))        \
  ((hostCollection, CompanionHostRemovalError))         \
  ((closedWindowProof, CompanionClosedWindowProofStoreFailure))

class CompanionActivationControllerFailure {
 public:
  using Payload = std::variant<CompanionActivationAdmissionFailure, CompanionActivationRegistryError,
                               CompanionHostRemovalError, CompanionClosedWindowProofStoreFailure>;
  FOUNDATION_FAILURE_CASES(CompanionActivationControllerFailure, COMPANION_ACTIVATION_CONTROLLER_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
