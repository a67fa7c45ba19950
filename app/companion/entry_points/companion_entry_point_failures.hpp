#pragma once
// Why an entry point's action ended without doing what it was asked: the shared steps of opening a
// companion for a window, the mascot toggle's failures (dropped without a report) and the home open's
// (each reported to analytics by its stage name).
#include <string_view>
#include <variant>

#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory_failure.hpp"
#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/desktop/macos_companion_recovery_descriptor_capture.hpp"
#include "app/companion/entry_points/home_companion_window_selection.hpp"
#include "app/companion/host/companion_host_collection_error.hpp"
#include "app/companion/mascot_presentation/mascot_companion_activation_source.hpp"
#include "app/companion/model/binding/thread_window_binding_store_failure.hpp"
#include "app/companion/presentation/target_activity/companion_explicit_target_activation_failure.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

#define COMPANION_WINDOW_OPENING_FAILURE_CASES                                                                      \
  ((recoveryDescriptor, MacOSCompanionRecoveryDescriptorProviderFailure))(                                          \
      (bindingStore, ThreadWindowBindingStoreFailure))((requestFactory, CompanionActivationRequestFactoryFailure))( \
      (activation, CompanionActivationControllerFailure))

// Opening a companion for a window: the descriptor capture, the binding revision, the request, the activation.
class CompanionWindowOpeningFailure {
 public:
  using Payload = std::variant<MacOSCompanionRecoveryDescriptorProviderFailure, ThreadWindowBindingStoreFailure,
                               CompanionActivationRequestFactoryFailure, CompanionActivationControllerFailure>;
  FOUNDATION_FAILURE_CASES(CompanionWindowOpeningFailure, COMPANION_WINDOW_OPENING_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

// A claim in a lifecycle the entry point cannot act on (another opening or a close is under way, or a
// cleanup failed).
struct CompanionEntryClaimLifecycleRefusal {
  CompanionActivationID activationID;
  CompanionActivationClaimLifecycle lifecycle;
  friend bool operator==(const CompanionEntryClaimLifecycleRefusal&,
                         const CompanionEntryClaimLifecycleRefusal&) = default;
};

#define COMPANION_MASCOT_TOGGLE_FAILURE_CASES                                                               \
  ((mascotTarget, MascotCompanionActivationSourceFailure))((registry, CompanionActivationRegistryError))(   \
      (bindingStore, ThreadWindowBindingStoreFailure))(                                                     \
      (recoveryDescriptor, MacOSCompanionRecoveryDescriptorProviderFailure))(                               \
      (requestFactory, CompanionActivationRequestFactoryFailure))(                                          \
      (claimLifecycleNotToggleable, CompanionEntryClaimLifecycleRefusal,                                    \
       ((CompanionActivationID, activationID))((CompanionActivationClaimLifecycle, lifecycle))))(           \
      (hostCollection, CompanionHostCollectionError))((conversationNewTaskBlocked, CompanionActivationID))( \
      (activation, CompanionActivationControllerFailure))

class CompanionMascotToggleFailure {
 public:
  using Payload =
      std::variant<MascotCompanionActivationSourceFailure, CompanionActivationRegistryError,
                   ThreadWindowBindingStoreFailure, MacOSCompanionRecoveryDescriptorProviderFailure,
                   CompanionActivationRequestFactoryFailure, CompanionEntryClaimLifecycleRefusal,
                   CompanionHostCollectionError, CompanionActivationID, CompanionActivationControllerFailure>;
  FOUNDATION_FAILURE_CASES(CompanionMascotToggleFailure, COMPANION_MASCOT_TOGGLE_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  // The opening's case of the same name.
  static CompanionMascotToggleFailure of(CompanionWindowOpeningFailure failure);
};

#define HOME_COMPANION_OPEN_FAILURE_CASES                                                                           \
  ((selection, HomeCompanionWindowSelectionFailure))((registry, CompanionActivationRegistryError))(                 \
      (claimLifecycleNotOpenable, CompanionEntryClaimLifecycleRefusal,                                              \
       ((CompanionActivationID, activationID))((CompanionActivationClaimLifecycle, lifecycle))))(                   \
      (hostCollection, CompanionHostCollectionError))(                                                              \
      (existingTargetActivation, CompanionExplicitTargetActivationFailure))(                                        \
      (recoveryDescriptor, MacOSCompanionRecoveryDescriptorProviderFailure))(                                       \
      (bindingStore, ThreadWindowBindingStoreFailure))((requestFactory, CompanionActivationRequestFactoryFailure))( \
      (activation, CompanionActivationControllerFailure))

class HomeCompanionOpenFailure {
 public:
  using Payload = std::variant<HomeCompanionWindowSelectionFailure, CompanionActivationRegistryError,
                               CompanionEntryClaimLifecycleRefusal, CompanionHostCollectionError,
                               CompanionExplicitTargetActivationFailure,
                               MacOSCompanionRecoveryDescriptorProviderFailure, ThreadWindowBindingStoreFailure,
                               CompanionActivationRequestFactoryFailure, CompanionActivationControllerFailure>;
  FOUNDATION_FAILURE_CASES(HomeCompanionOpenFailure, HOME_COMPANION_OPEN_FAILURE_CASES);
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME

  static HomeCompanionOpenFailure of(CompanionWindowOpeningFailure failure);
  // What analytics is told ("target_selection", "registry", ...).
  std::string_view stageName() const;
};

}  // namespace wayfern
