#include "app/companion/registry/companion_activation_registry.hpp"

#include <utility>

namespace wayfern {

template <class T>
using Awaited = CompanionActivationRegistry::Awaited<T>;

Awaited<CompanionActivationClaim> CompanionActivationRegistry::reserve(CompanionActivationReservation reservation) {
  return onStrand([this, reservation = std::move(reservation)]() -> Awaited<CompanionActivationClaim> {
    co_return table_.reserve(reservation);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::commitActive(CompanionActivationID activationID) {
  return onStrand([this, activationID]() -> Awaited<CompanionActivationClaim> {
    co_return table_.commitActive(activationID);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::associateThread(CompanionActivationID activationID,
                                                                               CompanionThreadBinding binding) {
  return onStrand([this, activationID, binding = std::move(binding)]() -> Awaited<CompanionActivationClaim> {
    co_return table_.associateThread(activationID, binding);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::replaceThreadAssociation(
    CompanionActivationID activationID, CompanionThreadBinding expected, CompanionThreadBinding proposed) {
  return onStrand([this, activationID, expected = std::move(expected),
                   proposed = std::move(proposed)]() -> Awaited<CompanionActivationClaim> {
    co_return table_.replaceThreadAssociation(activationID, expected, proposed);
  });
}

Awaited<void> CompanionActivationRegistry::beginTermination(CompanionActivationID activationID,
                                                            CompanionActivationTerminationReason reason) {
  return onStrand([this, activationID, reason = std::move(reason)]() -> Awaited<void> {
    co_return table_.beginTermination(activationID, reason);
  });
}

Awaited<void> CompanionActivationRegistry::recordCleanupFailure(CompanionActivationID activationID,
                                                                CompanionCleanupFailureEvidence evidence) {
  return onStrand([this, activationID, evidence]() -> Awaited<void> {
    co_return table_.recordCleanupFailure(activationID, evidence);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::markCleanupReady(CompanionActivationID activationID) {
  return onStrand([this, activationID]() -> Awaited<CompanionActivationClaim> {
    co_return table_.markCleanupReady(activationID);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::finishCleanup(CompanionActivationID activationID) {
  return onStrand([this, activationID]() -> Awaited<CompanionActivationClaim> {
    co_return table_.finishCleanup(activationID);
  });
}

Awaited<CompanionActivationClaim> CompanionActivationRegistry::claimForActivation(CompanionActivationID activationID) {
  return onStrand([this, activationID]() -> Awaited<CompanionActivationClaim> {
    co_return table_.claimForActivation(activationID);
  });
}

Awaited<std::optional<CompanionActivationClaim>> CompanionActivationRegistry::claimForWindow(WindowIdentity window) {
  return onStrand([this, window]() -> Awaited<std::optional<CompanionActivationClaim>> {
    co_return table_.claimForWindow(window);
  });
}

boost::asio::awaitable<std::vector<CompanionActivationClaim>> CompanionActivationRegistry::allClaims() {
  return onStrand([this]() -> boost::asio::awaitable<std::vector<CompanionActivationClaim>> {
    co_return table_.allClaims();
  });
}

}  // namespace wayfern
