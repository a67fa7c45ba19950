#pragma once
// The one failure of every activation controller operation: the refusal of admission; the failure of the
// registry, the host collection, a host or the closed-window proofs, each wrapped whole; an activation
// that failed after its reservation, with its rollback's failure when that did not finish; and the
// cleanup failure a failed coordinator left behind, which keeps the companion's window held for the run.
#include <variant>

#include "app/companion/activation/companion_activation_admission_failure.hpp"
#include "app/companion/activation/companion_activation_primary_failure.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store_failure.hpp"
#include "app/companion/model/presentation/companion_presentation_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

struct CompanionActivationRollbackFailed {
  CompanionActivationPrimaryFailure primary;
  CompanionActivationRollbackFailure rollback;
  friend bool operator==(const CompanionActivationRollbackFailed&, const CompanionActivationRollbackFailed&) = default;
};

#define COMPANION_ACTIVATION_CONTROLLER_FAILURE_CASES                  \
  ((admission, CompanionActivationAdmissionFailure))                   \
  ((registry, CompanionActivationRegistryError))                       \
  ((hostCollection, CompanionHostCollectionError))                     \
  ((host, CompanionHostFailure))                                       \
  ((closedWindowProof, CompanionClosedWindowProofStoreFailure))        \
  ((activationFailed, CompanionActivationPrimaryFailure))              \
  ((activationRollbackFailed, CompanionActivationRollbackFailed,       \
    ((CompanionActivationPrimaryFailure, primary))((CompanionActivationRollbackFailure, rollback)))) \
  ((coordinatorCleanup, CompanionPresentationFailure))

class CompanionActivationControllerFailure {
 public:
  using Payload = std::variant<CompanionActivationAdmissionFailure, CompanionActivationRegistryError,
                               CompanionHostCollectionError, CompanionHostFailure,
                               CompanionClosedWindowProofStoreFailure, CompanionActivationPrimaryFailure,
                               CompanionActivationRollbackFailed, CompanionPresentationFailure>;
  FOUNDATION_FAILURE_CASES(CompanionActivationControllerFailure, COMPANION_ACTIVATION_CONTROLLER_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
