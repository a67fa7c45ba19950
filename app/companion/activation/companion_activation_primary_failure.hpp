#pragma once
// Why an activation gave up after its claim was reserved, the failure its rollback undoes; and the undo
// step that failed when the rollback could not finish.
#include <variant>

#include "app/companion/host/companion_host_collection_error.hpp"
#include "app/companion/host/companion_host_composing.hpp"
#include "app/companion/host/companion_host_failure.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_ACTIVATION_PRIMARY_FAILURE_CASES             \
  ((composition, CompanionHostCompositionFailure))             \
  ((hostCollection, CompanionHostCollectionError))             \
  ((registry, CompanionActivationRegistryError))               \
  ((host, CompanionHostFailure))                               \
  ((applicationShutdown))

class CompanionActivationPrimaryFailure {
 public:
  using Payload = std::variant<std::monostate, CompanionHostCompositionFailure, CompanionHostCollectionError,
                               CompanionActivationRegistryError, CompanionHostFailure>;
  FOUNDATION_FAILURE_CASES(CompanionActivationPrimaryFailure, COMPANION_ACTIVATION_PRIMARY_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

// host: the host was no longer inactive, so it was not discarded; hostCollection: the collection kept the
// host; registry: a transition of the rollback was refused.
#define COMPANION_ACTIVATION_ROLLBACK_FAILURE_CASES \
  ((host, CompanionHostFailure))                    \
  ((hostCollection, CompanionHostCollectionError))  \
  ((registry, CompanionActivationRegistryError))

class CompanionActivationRollbackFailure {
 public:
  using Payload = std::variant<CompanionHostFailure, CompanionHostCollectionError, CompanionActivationRegistryError>;
  FOUNDATION_FAILURE_CASES(CompanionActivationRollbackFailure, COMPANION_ACTIVATION_ROLLBACK_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
