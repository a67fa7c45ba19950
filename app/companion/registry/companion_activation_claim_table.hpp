#pragma once
// The activation registry's rules on its three maps: one claim per activation, and the two indexes that
// let a window or a thread binding be held by one activation only. Every operation either applies whole
// or refuses and changes nothing. Not thread-safe: the registry actor owns one.
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/companion/registry/companion_activation_claim.hpp"
#include "app/companion/registry/companion_activation_registry_error.hpp"

namespace wayfern {

template <class T>
using CompanionActivationRegistryResult = std::expected<T, CompanionActivationRegistryError>;

// The maps themselves. Invariants the operations keep: every claim's window maps to its activation, and
// every bound claim's binding ID does; an unbound claim has no binding entry. An entry whose activation
// has no claim blocks nothing and is overwritten.
struct CompanionActivationRegistryContents {
  std::unordered_map<CompanionActivationID, CompanionActivationClaim> claimByActivation;
  std::unordered_map<WindowIdentity, CompanionActivationID> activationByWindow;
  std::unordered_map<CompanionWindowBindingID, CompanionActivationID> activationByBinding;
  friend bool operator==(const CompanionActivationRegistryContents&,
                         const CompanionActivationRegistryContents&) = default;
};

class CompanionActivationClaimTable {
 public:
  // Empty at every launch; tests may start from given maps.
  explicit CompanionActivationClaimTable(CompanionActivationRegistryContents contents = {})
      : contents_(std::move(contents)) {}

  // Refused, in this order: activationAlreadyExists, bindingOccupied (bound reservations), windowOccupied.
  CompanionActivationRegistryResult<CompanionActivationClaim> reserve(const CompanionActivationReservation& reservation);
  CompanionActivationRegistryResult<CompanionActivationClaim> commitActive(const CompanionActivationID& activationID);
  // For an active, unbound claim.
  CompanionActivationRegistryResult<CompanionActivationClaim> associateThread(const CompanionActivationID& activationID,
                                                                              const CompanionThreadBinding& binding);
  // For an active claim that holds exactly `expected`; frees the expected binding ID.
  CompanionActivationRegistryResult<CompanionActivationClaim> replaceThreadAssociation(
      const CompanionActivationID& activationID, const CompanionThreadBinding& expected,
      const CompanionThreadBinding& proposed);
  CompanionActivationRegistryResult<void> beginTermination(const CompanionActivationID& activationID,
                                                           const CompanionActivationTerminationReason& reason);
  CompanionActivationRegistryResult<void> recordCleanupFailure(const CompanionActivationID& activationID,
                                                               const CompanionCleanupFailureEvidence& evidence);
  CompanionActivationRegistryResult<CompanionActivationClaim> markCleanupReady(const CompanionActivationID& activationID);
  // Removes a cleanupReady claim and both its index entries, and returns it as it was. Both entries are
  // checked before either is removed, so a refusal leaves the claim's binding held.
  CompanionActivationRegistryResult<CompanionActivationClaim> finishCleanup(const CompanionActivationID& activationID);

  CompanionActivationRegistryResult<CompanionActivationClaim> claimForActivation(
      const CompanionActivationID& activationID) const;
  // The claim holding the window, whatever its lifecycle; none when no claim does.
  CompanionActivationRegistryResult<std::optional<CompanionActivationClaim>> claimForWindow(
      const WindowIdentity& window) const;
  // In no particular order.
  std::vector<CompanionActivationClaim> allClaims() const;

  const CompanionActivationRegistryContents& contents() const { return contents_; }

 private:
  // The claim of the activation if its lifecycle admits `transition`: claimMissing, then invalidTransition.
  CompanionActivationRegistryResult<CompanionActivationClaim*> admitted(const CompanionActivationID& activationID,
                                                                        const CompanionActivationTransition& transition);
  CompanionActivationRegistryResult<CompanionActivationClaim> moveLifecycle(const CompanionActivationID& activationID,
                                                                            const CompanionActivationTransition& transition,
                                                                            CompanionActivationClaimLifecycle next);
  // The claim of the activation an index entry names, if the entry exists and that activation has one.
  template <class Key>
  const CompanionActivationClaim* holder(const std::unordered_map<Key, CompanionActivationID>& index,
                                         const Key& key) const;
  // indexCorrupted unless the entry names `activationID` (the claim's own activation is `expected`).
  template <class Key>
  CompanionActivationRegistryResult<void> entryNames(const std::unordered_map<Key, CompanionActivationID>& index,
                                                     const Key& key, const CompanionActivationID& activationID,
                                                     const CompanionActivationRegistryIndex& name) const;

  CompanionActivationRegistryContents contents_;
};

}  // namespace wayfern
