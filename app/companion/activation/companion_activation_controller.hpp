#pragma once
// CompanionActivationController: the one object through which companions are opened, closed and rolled
// back. Main thread only; the registry, the binding store and the closed-window proof store are actors of
// their own and are awaited, and every await lets other controller work run (other activations, closes,
// termination requests, the start of shutdown), so the shutdown flag is read again after each of them.
// Held by a std::shared_ptr: the handlers it installs on each companion's coordinator hold it weakly.
//
//   auto controller = CompanionActivationController::make(mainExecutor, services);
//   auto claim = co_await controller->activate(std::move(request));   // admitted, reserved, started
//   auto closed = co_await controller->close(claim->activationID, CompanionActivationTerminationReason::userClosed{});
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <vector>

#include "app/companion/activation/companion_activation_close_outcome.hpp"
#include "app/companion/activation/companion_activation_controller_failure.hpp"
#include "app/companion/activation/companion_activation_controller_in_flight.hpp"
#include "app/companion/activation/companion_activation_request.hpp"
#include "app/companion/activation/companion_activation_request_entries.hpp"
#include "app/companion/activation/companion_activation_teardown.hpp"
#include "app/companion/bindings/thread_window_binding_storing.hpp"
#include "app/companion/closed_window_proofs/companion_closed_window_proof_store.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/host/companion_host_composing.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

// The outcome of admission: the association the claim is reserved with.
struct CompanionActivationAdmission {
  CompanionThreadAssociation threadAssociation;
  friend bool operator==(const CompanionActivationAdmission&, const CompanionActivationAdmission&) = default;
};

class CompanionActivationController final : public CompanionActivationTeardown,
                                            public std::enable_shared_from_this<CompanionActivationController> {
 public:
  // Shared with the companion runtime, which outlives the controller.
  struct Services {
    CompanionActivationRegistry& registry;
    CompanionHostCollection& hosts;
    ThreadWindowBindingStoring& bindingStore;
    WindowInstanceCaptureScopeID captureScopeID;  // of this run of the application
    CompanionHostComposing& composition;
    CompanionClosedWindowProofStore& closedWindowProofStore;
  };

  static std::shared_ptr<CompanionActivationController> make(boost::asio::any_io_executor mainExecutor,
                                                             Services services);
  CompanionActivationController(const CompanionActivationController&) = delete;
  CompanionActivationController& operator=(const CompanionActivationController&) = delete;

  // Admits the request, reserves its claim, composes, installs and starts its host and commits the claim
  // active; returns the claim as committed. A failure after the reservation is rolled back; the failure
  // then says whether the rollback finished (activationFailed) or where it stopped (activationRollbackFailed).
  Awaited<CompanionActivationClaim> activate(CompanionActivationRequest request);
  // Finds (and revises to this window instance) the target's binding and checks it against the
  // conversation; a refusal ends the conversation's item with "activation-admission-failed".
  Awaited<CompanionActivationAdmission> admit(CompanionActivationRequest request);

  // Ends the activation for `reason`: terminating, its host stopped (the target given back its room),
  // the host out of the collection, the claim out of the registry.
  Awaited<CompanionActivationCloseOutcome> close(CompanionActivationID activationID,
                                                 CompanionActivationTerminationReason reason) override;
  // The coordinator asked to end the activation: its target went away, or it failed.
  Awaited<void> handleCoordinatorTermination(CompanionActivationID activationID,
                                             CompanionCoordinatorTerminationRequest request) override;

  // The steps of a close, in its order; shutdown runs them too, then finishTerminatedActivation.
  Awaited<void> beginTermination(CompanionActivationID activationID, CompanionActivationTerminationReason reason);
  // A missing host leaves the claim cleanupFailed(hostMissing).
  Awaited<std::shared_ptr<CompanionHost>> hostForTermination(CompanionActivationID activationID);
  // A failed stop leaves the claim cleanupFailed(panelCleanup).
  Awaited<CompanionCloseGeometryOutcome> stopHost(std::shared_ptr<CompanionHost> host);

  // The user's close and the coordinator's requests, kept in the two failure maps.
  CompanionActivationRequestEntries& requestEntries() { return entries_; }
  const CompanionActivationRequestEntries::FailureMap& panelCloseFailures() const {
    return entries_.panelCloseFailures();
  }
  const CompanionActivationRequestEntries::FailureMap& lifecycleFailures() const {
    return entries_.lifecycleFailures();
  }
  // The user closed the panel: dropped once shutdown began, else counted now and run in a task the
  // controller keeps. The coordinator's close-request handler and the mascot's toggle call it.
  void requestClose(const CompanionActivationID& activationID);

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
  using Host = std::shared_ptr<CompanionHost>;
  // What a rollback reports: done, or the undo step that failed.
  using Rollback = boost::asio::awaitable<std::expected<void, CompanionActivationRollbackFailure>>;

  CompanionActivationController(boost::asio::any_io_executor mainExecutor, Services services);

  // Everything of admission but ending the conversation's item on a refusal.
  Awaited<CompanionActivationAdmission> admitWithoutRetiring(const CompanionActivationRequest& request);
  // `activate` between its in-flight begin and end.
  Awaited<CompanionActivationClaim> activateCounted(CompanionActivationRequest request);
  // From the host's composition on, with the reserved claim.
  Awaited<CompanionActivationClaim> composeAndStart(const CompanionActivationRequest& request,
                                                    CompanionActivationClaim reserved);
  // The started host's last steps: shutdown begun meanwhile, then a termination request held back.
  Awaited<CompanionActivationClaim> finishStart(const Host& host, CompanionActivationClaim committed);
  // The close and termination handlers on the host's coordinator, holding the controller weakly.
  void wireCoordinator(const Host& host);

  // The three rollbacks (companion_activation_rollback.cpp).
  Rollback rollBackReservation(CompanionActivationID activationID);
  Rollback rollBackUnstartedHost(const Host& host, bool installed);
  Rollback rollBackFailedStart(const Host& host);
  // The claim terminating for the failed activation.
  Rollback beginRollback(const CompanionActivationID& activationID);
  // Cleanup-ready, the host out of the collection when installed, the claim out of the registry.
  Rollback finishRollback(const CompanionActivationID& activationID, bool hostInstalled);

  // After beginTermination and hostForTermination (companion_activation_close.cpp).
  Awaited<void> finishTargetTermination(const Host& host, CompanionTargetTerminationEvidence evidence);
  Awaited<void> finishCoordinatorFailure(const Host& host);
  // Records `kind`; gives `failure` to report, or the recording's failure when that was refused.
  boost::asio::awaitable<CompanionActivationControllerFailure> failAfterRecording(
      CompanionActivationID activationID, CompanionCleanupFailureKind kind, CompanionActivationControllerFailure failure);

  boost::asio::any_io_executor mainExecutor_;
  CompanionActivationRegistry& registry_;
  CompanionHostCollection& hosts_;
  ThreadWindowBindingStoring& bindingStore_;
  const WindowInstanceCaptureScopeID captureScopeID_;
  CompanionHostComposing& composition_;
  CompanionClosedWindowProofStore& closedWindowProofStore_;
  bool applicationShutdownIsInProgress_ = false;
  CompanionActivationControllerInFlight inFlight_;
  CompanionActivationRequestEntries entries_;
  // The user's closes under way; each holds the controller until it ends.
  std::vector<foundation::OwnedTask<void>> closeRequestTasks_;
};

}  // namespace wayfern
