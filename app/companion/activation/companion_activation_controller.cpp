#include "app/companion/activation/companion_activation_controller.hpp"

#include <optional>
#include <utility>

#include "app/conversation/window/document/conversation_document_end_reason.hpp"

namespace wayfern {
namespace {

using Failure = CompanionActivationControllerFailure;
using Admission = CompanionActivationAdmissionFailure;

std::unexpected<Failure> refused(Admission refusal) { return std::unexpected(Failure::admission(std::move(refusal))); }

CompanionThreadAssociation associationWith(const std::optional<ThreadWindowBindingSnapshot>& binding) {
  if (!binding) return CompanionThreadAssociation::unbound{};
  return CompanionThreadAssociation::bound{
      CompanionThreadBinding{CompanionWindowBindingID{binding->id}, binding->revision, binding->threadID}};
}

}  // namespace

std::shared_ptr<CompanionActivationController> CompanionActivationController::make(
    boost::asio::any_io_executor mainExecutor, Services services) {
  return std::shared_ptr<CompanionActivationController>(
      new CompanionActivationController(std::move(mainExecutor), services));
}

CompanionActivationController::CompanionActivationController(boost::asio::any_io_executor mainExecutor,
                                                             Services services)
    : mainExecutor_(std::move(mainExecutor)),
      registry_(services.registry),
      hosts_(services.hosts),
      bindingStore_(services.bindingStore),
      captureScopeID_(services.captureScopeID),
      composition_(services.composition),
      closedWindowProofStore_(services.closedWindowProofStore),
      entries_(inFlight_, *this) {}

CompanionActivationController::Awaited<CompanionActivationAdmission> CompanionActivationController::admit(
    CompanionActivationRequest request) {
  auto admission = co_await admitWithoutRetiring(request);
  if (!admission) request.conversation->retireCurrentItem(std::string(text(ConversationDocumentEndReason::activationAdmissionFailed)));
  co_return admission;
}

CompanionActivationController::Awaited<CompanionActivationAdmission> CompanionActivationController::admitWithoutRetiring(
    const CompanionActivationRequest& request) {
  if (applicationShutdownIsInProgress_) co_return refused(Admission::applicationShutdownInProgress());
  const auto& instance = request.target.windowInstance;
  if (instance.captureScopeID != captureScopeID_) {
    co_return refused(Admission::targetCaptureScopeMismatch(captureScopeID_, instance.captureScopeID));
  }
  auto found = co_await bindingStore_.reviseWindowInstanceEvidence(instance, request.target.recoveryDescriptor);
  if (!found) co_return refused(Admission::bindingStore(std::move(found.error())));
  auto association = associationWith(*found);

  auto boundThread = association.boundThreadID();
  auto shownThread = request.conversation->currentThreadID();
  if (boundThread != shownThread) {
    co_return refused(Admission::conversationThreadMismatch(std::move(boundThread), std::move(shownThread)));
  }
  const auto hostActivation = request.conversation->activationID();
  if (hostActivation != request.activationID) {
    co_return refused(Admission::conversationActivationMismatch(request.activationID, hostActivation));
  }
  // The store's await let a shutdown begin.
  if (applicationShutdownIsInProgress_) co_return refused(Admission::applicationShutdownInProgress());
  co_return CompanionActivationAdmission{std::move(association)};
}

boost::asio::awaitable<CompanionActivationRegistryResult<void>> CompanionActivationController::recordCleanupFailure(
    CompanionActivationID activationID, CompanionCleanupFailureKind kind) {
  // co_await-temporary: trivial
  co_return co_await registry_.recordCleanupFailure(activationID, CompanionCleanupFailureEvidence{kind});
}

CompanionActivationController::Awaited<void> CompanionActivationController::finishTerminatedActivation(
    CompanionActivationID activationID) {
  if (auto ready = co_await registry_.markCleanupReady(activationID); !ready) {
    co_return std::unexpected(Failure::registry(std::move(ready.error())));
  }
  if (auto removed = hosts_.removeHost(activationID); !removed) {
    // The claim keeps its window and binding for the run.
    co_return std::unexpected(co_await failAfterRecording(activationID, CompanionCleanupFailureKind::panelCleanup,
                                                          Failure::hostCollection(std::move(removed.error()))));
  }
  if (auto finished = co_await registry_.finishCleanup(activationID); !finished) {
    co_return std::unexpected(Failure::registry(std::move(finished.error())));
  }
  co_return std::expected<void, Failure>{};
}

boost::asio::awaitable<CompanionActivationControllerFailure> CompanionActivationController::failAfterRecording(
    CompanionActivationID activationID, CompanionCleanupFailureKind kind, CompanionActivationControllerFailure failure) {
  auto recorded = co_await recordCleanupFailure(activationID, kind);
  // A refused recording is what is reported then; the step's own failure is dropped.
  if (!recorded) co_return Failure::registry(std::move(recorded.error()));
  co_return failure;
}

}  // namespace wayfern
