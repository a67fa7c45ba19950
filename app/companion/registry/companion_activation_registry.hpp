#pragma once
// CompanionActivationRegistry: the one authority, for the run, on which companion activations exist
// and which window and thread binding each holds. An actor: each operation runs whole on its strand
// and never suspends inside, so operations are atomic towards each other; a caller that reads a claim
// and later changes it is not protected in between (replaceThreadAssociation's expectation catches a
// change made meanwhile). Nothing is persisted. The rules are those of CompanionActivationClaimTable.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <vector>

#include "app/companion/registry/companion_activation_claim_table.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class CompanionActivationRegistry final : public foundation::Actor {
 public:
  template <class T>
  using Awaited = boost::asio::awaitable<CompanionActivationRegistryResult<T>>;

  explicit CompanionActivationRegistry(const boost::asio::any_io_executor& executor) : Actor(executor) {}

  Awaited<CompanionActivationClaim> reserve(CompanionActivationReservation reservation);
  Awaited<CompanionActivationClaim> commitActive(CompanionActivationID activationID);
  Awaited<CompanionActivationClaim> associateThread(CompanionActivationID activationID, CompanionThreadBinding binding);
  Awaited<CompanionActivationClaim> replaceThreadAssociation(CompanionActivationID activationID,
                                                             CompanionThreadBinding expected,
                                                             CompanionThreadBinding proposed);
  Awaited<void> beginTermination(CompanionActivationID activationID, CompanionActivationTerminationReason reason);
  Awaited<void> recordCleanupFailure(CompanionActivationID activationID, CompanionCleanupFailureEvidence evidence);
  Awaited<CompanionActivationClaim> markCleanupReady(CompanionActivationID activationID);
  Awaited<CompanionActivationClaim> finishCleanup(CompanionActivationID activationID);
  Awaited<CompanionActivationClaim> claimForActivation(CompanionActivationID activationID);
  Awaited<std::optional<CompanionActivationClaim>> claimForWindow(WindowIdentity window);
  boost::asio::awaitable<std::vector<CompanionActivationClaim>> allClaims();

 private:
  CompanionActivationClaimTable table_;  // strand only
};

}  // namespace wayfern
