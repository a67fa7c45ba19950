#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"

namespace wayfern {

FOUNDATION_DEFINE_FAILURE_CASES(CompanionClosedWindowProofStoreFailure, COMPANION_CLOSED_WINDOW_PROOF_STORE_FAILURE_CASES);

void CompanionClosedWindowProofStore::prune() {
  requireOwnStrand();
  std::erase_if(expiresAt_, [now = clock_.continuousNow()](const auto& proof) { return proof.second <= now; });
}

boost::asio::awaitable<std::expected<void, CompanionClosedWindowProofStoreFailure>>
CompanionClosedWindowProofStore::recordClosedWindowProof(WindowIdentity identity) {
  return onStrand([this, identity]() -> boost::asio::awaitable<std::expected<void, CompanionClosedWindowProofStoreFailure>> {
    prune();
    if (!expiresAt_.contains(identity) && expiresAt_.size() >= kCapacity) {
      co_return std::unexpected(CompanionClosedWindowProofStoreFailure::capacityExceeded(kCapacity));
    }
    // Read after pruning, so the lifetime counts from the moment the proof is stored.
    expiresAt_.insert_or_assign(identity, clock_.continuousNow() + kProofLifetime);
    co_return std::expected<void, CompanionClosedWindowProofStoreFailure>{};
  });
}

boost::asio::awaitable<bool> CompanionClosedWindowProofStore::hasClosureProof(WindowIdentity identity) {
  return onStrand([this, identity]() -> boost::asio::awaitable<bool> {
    prune();
    co_return expiresAt_.contains(identity);
  });
}

}  // namespace wayfern
