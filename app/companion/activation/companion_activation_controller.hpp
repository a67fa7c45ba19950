#pragma once
// CompanionActivationController: the one object through which companions are opened and torn down.
// Main thread only; the registry and the binding store are actors of their own and are awaited, and
// every await lets other controller work run, so the shutdown flag is read again after each one.
// Admission decides which thread association a new companion is registered with and refuses requests
// that no longer match their window or conversation; the cleanup steps end every teardown path.
#include <boost/asio/awaitable.hpp>

#include <expected>

#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/activation/companion_activation_controller_in_flight.hpp"
#include "app/companion/activation/companion_activation_hosts.hpp"
#include "app/companion/activation/companion_activation_request.hpp"
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"

namespace wayfern {

// The outcome of admission: the association the claim is reserved with.
struct CompanionActivationAdmission {
  CompanionThreadAssociation threadAssociation;
  friend bool operator==(const CompanionActivationAdmission&, const CompanionActivationAdmission&) = default;
};

class CompanionActivationController {
 public:
  template <class T>
  using Awaited = boost::asio::awaitable<std::expected<T, CompanionActivationControllerFailure>>;

  // The registry, hosts and store are shared with the companion runtime, which outlives the controller.
  CompanionActivationController(CompanionActivationRegistry& registry, CompanionActivationHosts& hosts,
                                ThreadWindowBindingStoring& bindingStore, WindowInstanceCaptureScopeID captureScopeID);

  // Finds (and revises to this window instance) the target's binding and checks it against the
  // conversation; a refusal ends the conversation's item with "activation-admission-failed".
  Awaited<CompanionActivationAdmission> admit(CompanionActivationRequest request);

  bool applicationShutdownIsInProgress() const { return applicationShutdownIsInProgress_; }
  // Once and for good: admissions from now on are refused.
  void beginApplicationShutdown() { applicationShutdownIsInProgress_ = true; }

  void beginInFlightOperation(const CompanionActivationID& activationID) { inFlight_.begin(activationID); }
  void endInFlightOperation(const CompanionActivationID& activationID) { inFlight_.end(activationID); }
  std::int64_t inFlightOperationsOf(const CompanionActivationID& activationID) const {
    return inFlight_.runningFor(activationID);
  }
  boost::asio::awaitable<CompanionLifecycleOperationDrain> waitForInFlightLifecycleOperationsToDrain(
      foundation::Clock& clock, foundation::Clock::Duration budget) {
    return inFlight_.waitForDrain(clock, budget);
  }

  // Marks a terminating or cleanup-ready claim cleanupFailed(kind), keeping its window and binding held.
  boost::asio::awaitable<CompanionActivationRegistryResult<void>> recordCleanupFailure(
      CompanionActivationID activationID, CompanionCleanupFailureKind kind);
  // For a terminating claim: cleanup-ready, its host out of the collection, the claim out of the registry.
  Awaited<void> finishTerminatedActivation(CompanionActivationID activationID);

 private:
  // Everything of admission but ending the conversation's item on a refusal.
  Awaited<CompanionActivationAdmission> admitWithoutRetiring(const CompanionActivationRequest& request);

  CompanionActivationRegistry& registry_;
  CompanionActivationHosts& hosts_;
  ThreadWindowBindingStoring& bindingStore_;
  const WindowInstanceCaptureScopeID captureScopeID_;
  bool applicationShutdownIsInProgress_ = false;
  CompanionActivationControllerInFlight inFlight_;
};

}  // namespace wayfern
