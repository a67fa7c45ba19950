#pragma once
// The activation controller's count of running lifecycle operations (activations, closes, termination
// handling) per activation, and the waiters that application shutdown parks until none runs. Main
// thread only. The drain is bounded by the caller's budget: a close that never returns must not keep
// the application from quitting, so what is still running then is reported, not waited for.
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/shared_values/companion_activation_id.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

struct CompanionLifecycleOperationDrain {
  // The activations with operations still running when the budget ran out, in the order of their
  // upper-case text; empty when every operation ended in time.
  std::vector<CompanionActivationID> unresolved;
  friend bool operator==(const CompanionLifecycleOperationDrain&, const CompanionLifecycleOperationDrain&) = default;
};

class CompanionActivationControllerInFlight {
 public:
  void begin(const CompanionActivationID& activationID);
  // Every begin is ended exactly once; ending what was not begun is a fault of the controller.
  void end(const CompanionActivationID& activationID);
  std::int64_t runningFor(const CompanionActivationID& activationID) const;

  // Returns once no operation runs, or when `budget` has passed on `clock`.
  boost::asio::awaitable<CompanionLifecycleOperationDrain> waitForDrain(foundation::Clock& clock,
                                                                        foundation::Clock::Duration budget);

 private:
  using Waiter = std::shared_ptr<foundation::OneShot<bool>>;
  std::vector<CompanionActivationID> runningActivations() const;

  std::unordered_map<CompanionActivationID, std::int64_t> counts_;  // only entries of at least 1
  std::vector<Waiter> waiters_;                                      // in the order they came
};

}  // namespace wayfern
