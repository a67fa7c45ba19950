#include "app/companion/registry/companion_activation_claim_table.hpp"

#include <utility>

namespace wayfern {

using Error = CompanionActivationRegistryError;
using Lifecycle = CompanionActivationClaimLifecycle;
using Transition = CompanionActivationTransition;
using Index = CompanionActivationRegistryIndex;

template <class Key>
const CompanionActivationClaim* CompanionActivationClaimTable::holder(
    const std::unordered_map<Key, CompanionActivationID>& index, const Key& key) const {
  const auto entry = index.find(key);
  if (entry == index.end()) return nullptr;
  const auto claim = contents_.claimByActivation.find(entry->second);
  return claim == contents_.claimByActivation.end() ? nullptr : &claim->second;
}

template <class Key>
CompanionActivationRegistryResult<void> CompanionActivationClaimTable::entryNames(
    const std::unordered_map<Key, CompanionActivationID>& index, const Key& key,
    const CompanionActivationID& activationID, const Index& name) const {
  const auto entry = index.find(key);
  if (entry != index.end() && entry->second == activationID) return {};
  return std::unexpected(Error::indexCorrupted(
      name, activationID, entry == index.end() ? std::nullopt : std::optional<CompanionActivationID>(entry->second)));
}

CompanionActivationRegistryResult<CompanionActivationClaim*> CompanionActivationClaimTable::admitted(
    const CompanionActivationID& activationID, const Transition& transition) {
  const auto found = contents_.claimByActivation.find(activationID);
  if (found == contents_.claimByActivation.end()) return std::unexpected(Error::claimMissing(activationID));
  if (!lifecycleAdmits(found->second.lifecycle, transition)) {
    return std::unexpected(Error::invalidTransition(activationID, found->second.lifecycle, transition));
  }
  return &found->second;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::moveLifecycle(
    const CompanionActivationID& activationID, const Transition& transition, Lifecycle next) {
  auto claim = admitted(activationID, transition);
  if (!claim) return std::unexpected(std::move(claim.error()));
  (*claim)->lifecycle = std::move(next);
  return **claim;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::reserve(
    const CompanionActivationReservation& reservation) {
  if (const auto existing = contents_.claimByActivation.find(reservation.activationID);
      existing != contents_.claimByActivation.end()) {
    return std::unexpected(Error::activationAlreadyExists(reservation.activationID, existing->second));
  }
  auto claim = CompanionActivationClaim::reservedFor(reservation);
  if (const auto* binding = claim.binding()) {
    if (const auto* incumbent = holder(contents_.activationByBinding, binding->bindingID)) {
      return std::unexpected(Error::bindingOccupied(reservation, *incumbent));
    }
  }
  if (const auto* incumbent = holder(contents_.activationByWindow, claim.window)) {
    return std::unexpected(Error::windowOccupied(claim.window, *incumbent));
  }
  if (const auto* binding = claim.binding()) contents_.activationByBinding[binding->bindingID] = claim.activationID;
  contents_.activationByWindow[claim.window] = claim.activationID;
  contents_.claimByActivation.insert_or_assign(claim.activationID, claim);
  return claim;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::commitActive(
    const CompanionActivationID& activationID) {
  return moveLifecycle(activationID, Transition::commitActive{}, Lifecycle::active{});
}

CompanionActivationRegistryResult<void> CompanionActivationClaimTable::beginTermination(
    const CompanionActivationID& activationID, const CompanionActivationTerminationReason& reason) {
  auto moved = moveLifecycle(activationID, Transition::beginTermination{reason}, Lifecycle::terminating{reason});
  if (!moved) return std::unexpected(std::move(moved.error()));
  return {};
}

CompanionActivationRegistryResult<void> CompanionActivationClaimTable::recordCleanupFailure(
    const CompanionActivationID& activationID, const CompanionCleanupFailureEvidence& evidence) {
  auto moved = moveLifecycle(activationID, Transition::recordCleanupFailure{}, Lifecycle::cleanupFailed{evidence});
  if (!moved) return std::unexpected(std::move(moved.error()));
  return {};
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::markCleanupReady(
    const CompanionActivationID& activationID) {
  return moveLifecycle(activationID, Transition::markCleanupReady{}, Lifecycle::cleanupReady{});
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::associateThread(
    const CompanionActivationID& activationID, const CompanionThreadBinding& binding) {
  auto claim = admitted(activationID, Transition::associateThread{binding});
  if (!claim) return std::unexpected(std::move(claim.error()));
  if (const auto* current = (*claim)->binding()) {
    return std::unexpected(Error::threadAssociationAlreadyEstablished(activationID, *current, binding));
  }
  if (const auto* incumbent = holder(contents_.activationByBinding, binding.bindingID)) {
    return std::unexpected(Error::associationBindingOccupied(activationID, binding, *incumbent));
  }
  (*claim)->threadAssociation = CompanionThreadAssociation::bound{binding};
  contents_.activationByBinding[binding.bindingID] = activationID;
  return **claim;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::replaceThreadAssociation(
    const CompanionActivationID& activationID, const CompanionThreadBinding& expected,
    const CompanionThreadBinding& proposed) {
  auto claim = admitted(activationID, Transition::replaceThreadAssociation{expected, proposed});
  if (!claim) return std::unexpected(std::move(claim.error()));
  const auto* current = (*claim)->binding();
  if (current == nullptr || *current != expected) {
    return std::unexpected(Error::threadAssociationExpectationMismatch(
        activationID, expected, current ? std::optional<CompanionThreadBinding>(*current) : std::nullopt));
  }
  if (proposed.bindingID == expected.bindingID) {
    return std::unexpected(Error::replacementBindingMatchesIncumbent(activationID, proposed.bindingID));
  }
  if (auto named = entryNames(contents_.activationByBinding, expected.bindingID, activationID,
                              Index::binding{expected.bindingID});
      !named) {
    return std::unexpected(std::move(named.error()));
  }
  if (const auto* incumbent = holder(contents_.activationByBinding, proposed.bindingID)) {
    return std::unexpected(Error::associationBindingOccupied(activationID, proposed, *incumbent));
  }
  (*claim)->threadAssociation = CompanionThreadAssociation::bound{proposed};
  contents_.activationByBinding.erase(expected.bindingID);
  contents_.activationByBinding[proposed.bindingID] = activationID;
  return **claim;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::finishCleanup(
    const CompanionActivationID& activationID) {
  auto admittedClaim = admitted(activationID, Transition::finishCleanup{});
  if (!admittedClaim) return std::unexpected(std::move(admittedClaim.error()));
  const CompanionActivationClaim claim = **admittedClaim;
  if (const auto* binding = claim.binding()) {
    if (auto named = entryNames(contents_.activationByBinding, binding->bindingID, activationID,
                                Index::binding{binding->bindingID});
        !named) {
      return std::unexpected(std::move(named.error()));
    }
  }
  if (auto named = entryNames(contents_.activationByWindow, claim.window, activationID, Index::window{claim.window});
      !named) {
    return std::unexpected(std::move(named.error()));
  }
  if (const auto* binding = claim.binding()) contents_.activationByBinding.erase(binding->bindingID);
  contents_.activationByWindow.erase(claim.window);
  contents_.claimByActivation.erase(activationID);
  return claim;
}

CompanionActivationRegistryResult<CompanionActivationClaim> CompanionActivationClaimTable::claimForActivation(
    const CompanionActivationID& activationID) const {
  const auto found = contents_.claimByActivation.find(activationID);
  if (found == contents_.claimByActivation.end()) return std::unexpected(Error::claimMissing(activationID));
  return found->second;
}

CompanionActivationRegistryResult<std::optional<CompanionActivationClaim>> CompanionActivationClaimTable::claimForWindow(
    const WindowIdentity& window) const {
  const auto entry = contents_.activationByWindow.find(window);
  if (entry == contents_.activationByWindow.end()) return std::nullopt;
  const auto claim = contents_.claimByActivation.find(entry->second);
  // Here the index's entry is the expected activation and the claims hold none.
  if (claim == contents_.claimByActivation.end()) {
    return std::unexpected(Error::indexCorrupted(Index::window{window}, entry->second, std::nullopt));
  }
  return claim->second;
}

std::vector<CompanionActivationClaim> CompanionActivationClaimTable::allClaims() const {
  std::vector<CompanionActivationClaim> claims;
  claims.reserve(contents_.claimByActivation.size());
  for (const auto& [activationID, claim] : contents_.claimByActivation) claims.push_back(claim);
  return claims;
}

}  // namespace wayfern
