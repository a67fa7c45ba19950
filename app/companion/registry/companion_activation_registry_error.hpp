#pragma once
// The activation registry's only failure: every refusal of a registry operation, with copies of the
// claims and values it concerns. Callers wrap it whole in their own failures.
#include <optional>
#include <variant>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/model/identity/companion_thread_association.hpp"
#include "app/companion/model/identity/companion_window_binding_id.hpp"
#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/companion/registry/companion_activation_transition.hpp"
#include "app/windows/observation_model/observation_cases.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// One entry of the registry's two indexes.
struct CompanionActivationRegistryIndex {
  OBSERVATION_CASE(binding, CompanionWindowBindingID bindingID;);
  OBSERVATION_CASE(window, WindowIdentity identity;);
  OBSERVATION_CASES(CompanionActivationRegistryIndex, binding, window);
};

// The payload records, one per case that carries several values.
struct CompanionActivationRegistryRefusal {
  struct ActivationAlreadyExists {
    CompanionActivationID proposed;
    CompanionActivationClaim incumbent;
    friend bool operator==(const ActivationAlreadyExists&, const ActivationAlreadyExists&) = default;
  };
  struct BindingOccupied {
    CompanionActivationReservation proposed;
    CompanionActivationClaim incumbent;
    friend bool operator==(const BindingOccupied&, const BindingOccupied&) = default;
  };
  struct AssociationBindingOccupied {
    CompanionActivationID activationID;
    CompanionThreadBinding proposed;
    CompanionActivationClaim incumbent;
    friend bool operator==(const AssociationBindingOccupied&, const AssociationBindingOccupied&) = default;
  };
  struct ThreadAssociationAlreadyEstablished {
    CompanionActivationID activationID;
    CompanionThreadBinding current;
    CompanionThreadBinding proposed;
    friend bool operator==(const ThreadAssociationAlreadyEstablished&,
                           const ThreadAssociationAlreadyEstablished&) = default;
  };
  struct ThreadAssociationExpectationMismatch {
    CompanionActivationID activationID;
    CompanionThreadBinding expected;
    std::optional<CompanionThreadBinding> actual;  // none for an unbound claim
    friend bool operator==(const ThreadAssociationExpectationMismatch&,
                           const ThreadAssociationExpectationMismatch&) = default;
  };
  struct ReplacementBindingMatchesIncumbent {
    CompanionActivationID activationID;
    CompanionWindowBindingID bindingID;
    friend bool operator==(const ReplacementBindingMatchesIncumbent&,
                           const ReplacementBindingMatchesIncumbent&) = default;
  };
  struct WindowOccupied {
    WindowIdentity proposed;
    CompanionActivationClaim incumbent;
    friend bool operator==(const WindowOccupied&, const WindowOccupied&) = default;
  };
  struct InvalidTransition {
    CompanionActivationID activationID;
    CompanionActivationClaimLifecycle lifecycle;  // the claim's, when it was asked
    CompanionActivationTransition requested;
    friend bool operator==(const InvalidTransition&, const InvalidTransition&) = default;
  };
  struct CleanupEvidenceActivationMismatch {
    CompanionActivationID expected;
    CompanionActivationID actual;
    friend bool operator==(const CleanupEvidenceActivationMismatch&,
                           const CleanupEvidenceActivationMismatch&) = default;
  };
  // Where an index entry and the claims disagree; which side is `expected` depends on the operation.
  struct IndexCorrupted {
    CompanionActivationRegistryIndex index;
    CompanionActivationID expected;
    std::optional<CompanionActivationID> actual;  // none when the entry is absent
    friend bool operator==(const IndexCorrupted&, const IndexCorrupted&) = default;
  };
};

#define COMPANION_ACTIVATION_REGISTRY_ERROR_CASES                                                                   \
  ((activationAlreadyExists, CompanionActivationRegistryRefusal::ActivationAlreadyExists,                           \
    ((CompanionActivationID, proposed))((CompanionActivationClaim, incumbent))))                                   \
  ((bindingOccupied, CompanionActivationRegistryRefusal::BindingOccupied,                                           \
    ((CompanionActivationReservation, proposed))((CompanionActivationClaim, incumbent))))                          \
  ((associationBindingOccupied, CompanionActivationRegistryRefusal::AssociationBindingOccupied,                     \
    ((CompanionActivationID, activationID))((CompanionThreadBinding, proposed))((CompanionActivationClaim, incumbent)))) \
  ((threadAssociationAlreadyEstablished, CompanionActivationRegistryRefusal::ThreadAssociationAlreadyEstablished,   \
    ((CompanionActivationID, activationID))((CompanionThreadBinding, current))((CompanionThreadBinding, proposed))))  \
  ((threadAssociationExpectationMismatch, CompanionActivationRegistryRefusal::ThreadAssociationExpectationMismatch, \
    ((CompanionActivationID, activationID))((CompanionThreadBinding, expected))                                     \
    ((std::optional<CompanionThreadBinding>, actual))))                                                             \
  ((replacementBindingMatchesIncumbent, CompanionActivationRegistryRefusal::ReplacementBindingMatchesIncumbent,     \
    ((CompanionActivationID, activationID))((CompanionWindowBindingID, bindingID))))                                \
  ((windowOccupied, CompanionActivationRegistryRefusal::WindowOccupied,                                             \
    ((WindowIdentity, proposed))((CompanionActivationClaim, incumbent))))                                          \
  ((claimMissing, CompanionActivationID))                                                                          \
  ((invalidTransition, CompanionActivationRegistryRefusal::InvalidTransition,                                       \
    ((CompanionActivationID, activationID))((CompanionActivationClaimLifecycle, lifecycle))                         \
    ((CompanionActivationTransition, requested))))                                                                  \
  ((cleanupEvidenceActivationMismatch, CompanionActivationRegistryRefusal::CleanupEvidenceActivationMismatch,       \
    ((CompanionActivationID, expected))((CompanionActivationID, actual))))                                          \
  ((indexCorrupted, CompanionActivationRegistryRefusal::IndexCorrupted,                                             \
    ((CompanionActivationRegistryIndex, index))((CompanionActivationID, expected))                                  \
    ((std::optional<CompanionActivationID>, actual))))

class CompanionActivationRegistryError {
 public:
  using Refusal = CompanionActivationRegistryRefusal;
  using Payload = std::variant<Refusal::ActivationAlreadyExists, Refusal::BindingOccupied,
                               Refusal::AssociationBindingOccupied, Refusal::ThreadAssociationAlreadyEstablished,
                               Refusal::ThreadAssociationExpectationMismatch,
                               Refusal::ReplacementBindingMatchesIncumbent, Refusal::WindowOccupied,
                               CompanionActivationID, Refusal::InvalidTransition,
                               Refusal::CleanupEvidenceActivationMismatch, Refusal::IndexCorrupted>;
  FOUNDATION_FAILURE_CASES(CompanionActivationRegistryError, COMPANION_ACTIVATION_REGISTRY_ERROR_CASES);
  // The case name, e.g. "windowOccupied".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
};

}  // namespace wayfern
