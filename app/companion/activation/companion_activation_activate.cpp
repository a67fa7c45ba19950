#include <memory>
#include <optional>
#include <utility>

#include "app/companion/activation/companion_activation_controller.hpp"
#include "app/conversation/window/document/conversation_document_end_reason.hpp"

namespace wayfern {
namespace {

using Failure = CompanionActivationControllerFailure;
using Primary = CompanionActivationPrimaryFailure;
using RollbackOutcome = std::expected<void, CompanionActivationRollbackFailure>;

Failure afterRollback(Primary primary, const RollbackOutcome& rolledBack) {
  if (rolledBack) return Failure::activationFailed(std::move(primary));
  return Failure::activationRollbackFailed(std::move(primary), rolledBack.error());
}

// A shutdown seen after the reservation or the commit reads as a refused admission once it is undone.
Failure shutdownAfterRollback(const RollbackOutcome& rolledBack) {
  if (rolledBack) return Failure::admission(CompanionActivationAdmissionFailure::applicationShutdownInProgress());
  return afterRollback(Primary::applicationShutdown(), rolledBack);
}

// The activation's in-flight operation, ended on every way out: a cancelled activation must not hold
// shutdown's drain until its budget runs out. Weakly: a frame destroyed with its io_context may outlive
// the controller.
class CountedActivation {
 public:
  CountedActivation(std::weak_ptr<CompanionActivationController> controller, CompanionActivationID activationID)
      : controller_(std::move(controller)), activationID_(activationID) {
    if (auto held = controller_.lock()) held->beginInFlightOperation(activationID_);
  }
  CountedActivation(const CountedActivation&) = delete;
  CountedActivation& operator=(const CountedActivation&) = delete;
  ~CountedActivation() {
    if (auto held = controller_.lock()) held->endInFlightOperation(activationID_);
  }

 private:
  std::weak_ptr<CompanionActivationController> controller_;
  CompanionActivationID activationID_;
};

}  // namespace

CompanionActivationController::Awaited<CompanionActivationClaim> CompanionActivationController::activate(
    CompanionActivationRequest request) {
  const CountedActivation counted(weak_from_this(), request.activationID);
  co_return co_await activateCounted(std::move(request));
}

CompanionActivationController::Awaited<CompanionActivationClaim> CompanionActivationController::activateCounted(
    CompanionActivationRequest request) {
  auto admission = co_await admit(request);
  if (!admission) co_return std::unexpected(std::move(admission.error()));

  // Named, not built inside the co_await: g++ 12 destroys an aggregate temporary there twice.
  CompanionActivationReservation reservation{std::move(admission->threadAssociation), request.activationID,
                                             request.target.windowInstance.identity, request.surfaceID};
  auto reserved = co_await registry_.reserve(std::move(reservation));
  if (!reserved) {
    request.conversation->retireCurrentItem(std::string(text(ConversationDocumentEndReason::activationReservationFailed)));
    co_return std::unexpected(Failure::registry(std::move(reserved.error())));
  }
  if (applicationShutdownIsInProgress_) {
    request.conversation->retireCurrentItem(std::string(text(ConversationDocumentEndReason::activationCancelledForShutdown)));
    co_return std::unexpected(shutdownAfterRollback(co_await rollBackReservation(request.activationID)));
  }
  co_return co_await composeAndStart(request, std::move(*reserved));
}

CompanionActivationController::Awaited<CompanionActivationClaim> CompanionActivationController::composeAndStart(
    const CompanionActivationRequest& request, CompanionActivationClaim reserved) {
  const auto activationID = request.activationID;
  auto composed = composition_.composeHost(CompanionHostCompositionRequest{
      .claim = reserved,
      .conversation = request.conversation,
      .headerModel = request.headerModel,
      .conversationSwitchController = request.conversationSwitchController,
      .updates = request.updates,
      .settingsPresentation = request.settingsPresentation,
      .initialTargetActivationPolicy = request.initialTargetActivationPolicy,
  });
  if (!composed) {
    request.conversation->retireCurrentItem(std::string(text(ConversationDocumentEndReason::activationCompositionFailed)));
    const auto rolledBack = co_await rollBackReservation(activationID);
    co_return std::unexpected(afterRollback(Primary::composition(std::move(composed.error())), rolledBack));
  }
  const Host host = std::move(*composed);

  if (auto installed = hosts_.installHost(host, reserved); !installed) {
    const auto rolledBack = co_await rollBackUnstartedHost(host, false);
    co_return std::unexpected(afterRollback(Primary::hostCollection(std::move(installed.error())), rolledBack));
  }
  auto committed = co_await registry_.commitActive(activationID);
  if (!committed) {
    const auto rolledBack = co_await rollBackUnstartedHost(host, true);
    co_return std::unexpected(afterRollback(Primary::registry(std::move(committed.error())), rolledBack));
  }
  if (applicationShutdownIsInProgress_) {
    co_return std::unexpected(shutdownAfterRollback(co_await rollBackUnstartedHost(host, true)));
  }

  wireCoordinator(host);
  if (auto started = co_await host->start(); !started) {
    const auto rolledBack = co_await rollBackFailedStart(host);
    co_return std::unexpected(afterRollback(Primary::host(std::move(started.error())), rolledBack));
  }
  co_return co_await finishStart(host, std::move(*committed));
}

CompanionActivationController::Awaited<CompanionActivationClaim> CompanionActivationController::finishStart(
    const Host& host, CompanionActivationClaim committed) {
  const auto activationID = committed.activationID;
  if (applicationShutdownIsInProgress_) {
    // Fully started: torn down as a close, not rolled back.
    // co_await-temporary: trivial
    auto closed = co_await close(activationID, CompanionActivationTerminationReason::applicationShutdown{});
    if (!closed) co_return std::unexpected(std::move(closed.error()));
    co_return std::unexpected(Failure::admission(CompanionActivationAdmissionFailure::applicationShutdownInProgress()));
  }
  // A request raised while requests were held back (the target closed during the start) is handled now,
  // once; the activation returns after that handling, with the claim as it was committed.
  co_await host->coordinator()->enableTerminationRequests();
  co_return committed;
}

}  // namespace wayfern
