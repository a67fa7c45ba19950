#pragma once
// Where a companion's close and termination requests reach the activation controller: each runs its
// teardown as one in-flight operation of the activation, so a shutdown's drain waits for it, and keeps
// the outcome in one of two failure maps. An entry means the latest operation of that kind for that
// activation failed with this failure; a later success of the same kind removes it; nothing else does.
// Main thread only. Observers hear of every entry set or removed. The entries, the in-flight ledger and
// the teardown outlive every entry task, which their owner keeps and drains before it lets them go.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "app/companion/activation/companion_activation_controller_in_flight.hpp"
#include "app/companion/activation/companion_activation_teardown.hpp"
#include "foundation/concurrency/observer_list.hpp"

namespace wayfern {

class CompanionActivationRequestEntries {
 public:
  using FailureMap = std::unordered_map<CompanionActivationID, CompanionActivationControllerFailure>;
  enum class Property { panelCloseFailures, lifecycleFailures };

  CompanionActivationRequestEntries(CompanionActivationControllerInFlight& inFlight, CompanionActivationTeardown& teardown)
      : inFlight_(inFlight), teardown_(teardown) {}

  // The user's close. Whoever started it counted the in-flight operation already; this ends it.
  boost::asio::awaitable<void> handleCloseRequest(CompanionActivationID activationID);
  // The coordinator's request; counts its own in-flight operation.
  boost::asio::awaitable<void> handleTerminationRequest(CompanionActivationID activationID,
                                                        CompanionCoordinatorTerminationRequest request);

  const FailureMap& panelCloseFailures() const { return panelCloseFailures_; }
  const FailureMap& lifecycleFailures() const { return lifecycleFailures_; }
  std::uint64_t addObserver(foundation::ObserverListOf<Property>::Observer observer) {
    return observers_.add(std::move(observer));
  }
  void removeObserver(std::uint64_t token) { observers_.remove(token); }

 private:
  void keepOutcome(Property property, FailureMap& map, const CompanionActivationID& activationID,
                   const std::optional<CompanionActivationControllerFailure>& failure);

  CompanionActivationControllerInFlight& inFlight_;
  CompanionActivationTeardown& teardown_;
  FailureMap panelCloseFailures_;
  FailureMap lifecycleFailures_;
  foundation::ObserverListOf<Property> observers_;
};

}  // namespace wayfern
