#pragma once
// Why the companion could not follow a thread to the window that replaced its closed one, each cause
// wrapped whole. The successor tool renders it by its case (the agent reads the case, never the cause);
// the causes stay here for whoever diagnoses the run.
#include <cstdint>
#include <variant>

#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"
#include "app/computer_use/request_model/computer_target_window_liveness_failure.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_AGENT_SUCCESSOR_POST_BINDING_FAILURE_CASES          \
  ((requestFactory, CompanionActivationRequestFactoryFailure))        \
  ((activation, CompanionActivationControllerFailure))

// What failed once the successor binding existed, so that the binding had to be retired again.
class CompanionAgentSuccessorPostBindingFailure {
 public:
  using Payload = std::variant<CompanionActivationRequestFactoryFailure, CompanionActivationControllerFailure>;
  FOUNDATION_FAILURE_CASES(CompanionAgentSuccessorPostBindingFailure,
                           COMPANION_AGENT_SUCCESSOR_POST_BINDING_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

// A failure after the successor binding, and the retire that should have undone it, which failed too.
struct CompanionAgentSuccessorRollbackFailure {
  CompanionAgentSuccessorPostBindingFailure primary;
  ThreadWindowBindingStoreFailure rollback;
  friend bool operator==(const CompanionAgentSuccessorRollbackFailure&,
                         const CompanionAgentSuccessorRollbackFailure&) = default;
};

#define COMPANION_AGENT_SUCCESSOR_ACTIVATION_ERROR_CASES                                           \
  ((successorWindowQueryFailed))                                                                   \
  ((successorWindowUnavailable, std::uint32_t))                                                    \
  ((registry, CompanionActivationRegistryError))                                                   \
  ((existingActivationNotActive, CompanionActivationClaimLifecycle))                               \
  ((destinationBoundToOtherThread))                                                                \
  ((recoveryDescriptor, MacOSCompanionRecoveryDescriptorProviderFailure))                          \
  ((bindingStore, ThreadWindowBindingStoreFailure))                                                \
  ((predecessorBindingMissing))                                                                    \
  ((predecessorLiveness, ComputerTargetWindowLivenessFailure))                                     \
  ((predecessorWindowStillExists))                                                                 \
  ((requestFactory, CompanionActivationRequestFactoryFailure))                                     \
  ((activation, CompanionActivationControllerFailure))                                             \
  ((successorBindingRollback, CompanionAgentSuccessorRollbackFailure,                              \
    ((CompanionAgentSuccessorPostBindingFailure, primary))((ThreadWindowBindingStoreFailure, rollback))))

class CompanionAgentSuccessorActivationError {
 public:
  // std::uint32_t: the window number the agent named (successorWindowUnavailable).
  using Payload = std::variant<std::monostate, std::uint32_t, CompanionActivationRegistryError,
                               CompanionActivationClaimLifecycle, MacOSCompanionRecoveryDescriptorProviderFailure,
                               ThreadWindowBindingStoreFailure, ComputerTargetWindowLivenessFailure,
                               CompanionActivationRequestFactoryFailure, CompanionActivationControllerFailure,
                               CompanionAgentSuccessorRollbackFailure>;
  FOUNDATION_FAILURE_CASES(CompanionAgentSuccessorActivationError, COMPANION_AGENT_SUCCESSOR_ACTIVATION_ERROR_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // The primary failure itself, as its own case: what a successful rollback reports.
  static CompanionAgentSuccessorActivationError of(CompanionAgentSuccessorPostBindingFailure failure);
};

}  // namespace wayfern
