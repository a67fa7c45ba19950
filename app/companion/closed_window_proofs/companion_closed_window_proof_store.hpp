#pragma once
// CompanionClosedWindowProofStore: what the companion layer saw close, kept for ten minutes so that the
// target-window liveness check can answer "closed" at once instead of waiting for the window server and
// accessibility to agree. One per run, never persisted. An actor: pruning, the capacity test and the
// insertion of one recording happen as one step.
//
// Lifetimes run on the continuous clock, which keeps counting while the machine sleeps: a proof
// recorded before a long sleep has expired after it. Window numbers may be reused by their process, so
// for its lifetime a proof also speaks for a new window that took the old number.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <unordered_map>

#include "app/companion/closed_window_proofs/companion_closed_window_proof_store_failure.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class CompanionClosedWindowProofStore final : public ComputerTargetWindowClosureProofReading, public foundation::Actor {
 public:
  static constexpr std::chrono::seconds kProofLifetime{600};
  static constexpr std::size_t kCapacity = 128;

  // `clock` gives the continuous instants and outlives the store.
  CompanionClosedWindowProofStore(const boost::asio::any_io_executor& executor, const foundation::Clock& clock)
      : Actor(executor), clock_(clock) {}

  // The window closed: a proof for it from now on, for kProofLifetime. Recording a held window again
  // renews its proof, even in a full store; a new window in a full store is refused.
  boost::asio::awaitable<std::expected<void, CompanionClosedWindowProofStoreFailure>> recordClosedWindowProof(
      WindowIdentity identity);
  // Whether an unexpired proof exists for exactly this window (number and process). Reading never
  // removes a live proof.
  boost::asio::awaitable<bool> hasClosureProof(WindowIdentity identity) override;

 private:
  // Drops every proof that expires at or before the current instant.
  void prune();

  const foundation::Clock& clock_;
  // The instant each window's proof expires; it holds while the current instant is earlier. Strand only.
  std::unordered_map<WindowIdentity, foundation::ContinuousClock::time_point> expiresAt_;
};

}  // namespace wayfern
