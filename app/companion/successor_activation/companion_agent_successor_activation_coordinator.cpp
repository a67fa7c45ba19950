#include "app/companion/successor_activation/companion_agent_successor_activation_coordinator.hpp"

#include <algorithm>

#include "app/companion/successor_activation/companion_successor_predecessor_search.hpp"
#include "app/computer_use/window_resolution/window_record.hpp"

namespace wayfern {
namespace {

using Error = CompanionAgentSuccessorActivationError;
using PostBinding = CompanionAgentSuccessorPostBindingFailure;

}  // namespace

boost::asio::awaitable<CompanionAgentSuccessorActivationOutcome> CompanionAgentSuccessorActivationCoordinator::activateSuccessor(
    CompanionAgentSuccessorActivationRequest request, std::shared_ptr<ComputerTargetWindowLivenessExecuting> liveness) {
  const auto successor = successorWindow(request.windowID);
  if (!successor) co_return std::unexpected(successor.error());
  const auto alreadyThere = co_await companionAlreadyThere(*successor, request.threadID);
  if (!alreadyThere) co_return std::unexpected(alreadyThere.error());
  if (*alreadyThere) co_return *successor;

  auto target = co_await this->target(*successor);
  if (!target) co_return std::unexpected(target.error());
  const auto bindings = co_await services_.bindingStore.bindingsForThread(request.threadID);
  if (!bindings) co_return std::unexpected(Error::bindingStore(bindings.error()));
  auto candidates = successorPredecessorCandidates(*bindings, target->recoveryDescriptor.bundleIdentifier(),
                                                   services_.captureScopeID, *successor);
  if (candidates.empty()) co_return std::unexpected(Error::predecessorBindingMissing());
  const auto predecessor = co_await findClosedPredecessor(std::move(candidates), services_.windowRecords, *liveness);
  if (!predecessor) co_return std::unexpected(predecessor.error());

  const auto created = co_await bindSuccessor(request, *target, predecessor->binding, predecessor->window);
  if (!created) co_return std::unexpected(created.error());
  auto companion = services_.companionOpening.makeRequest(
      std::move(*target), CompanionActivationID{foundation::Uuid::random()}, request.threadID,
      CompanionInitialTargetActivationPolicy::preserveCurrentActivity);
  if (!companion) co_return std::unexpected(co_await rollBack(PostBinding::requestFactory(companion.error()), *created));
  const auto activated = co_await services_.companionOpening.activate(std::move(*companion));
  if (!activated) co_return std::unexpected(co_await rollBack(PostBinding::activation(activated.error()), *created));
  co_return *successor;
}

std::expected<WindowIdentity, CompanionAgentSuccessorActivationError>
CompanionAgentSuccessorActivationCoordinator::successorWindow(std::uint32_t windowID) {
  const auto records = MacOSComputerWindowRecord::listWindows(services_.windowInventory, std::nullopt, true);
  if (!records) return std::unexpected(Error::successorWindowQueryFailed());
  const MacOSComputerWindowRecord* found = nullptr;
  for (const auto& record : *records) {
    if (record.windowID != windowID) continue;
    if (found) return std::unexpected(Error::successorWindowUnavailable(windowID));
    found = &record;
  }
  if (!found || !found->isOnScreen || found->layer.value_or(0) != 0) {
    return std::unexpected(Error::successorWindowUnavailable(windowID));
  }
  return WindowIdentity{found->windowID, found->processID};
}

boost::asio::awaitable<std::expected<bool, CompanionAgentSuccessorActivationError>>
CompanionAgentSuccessorActivationCoordinator::companionAlreadyThere(WindowIdentity window, const ThreadID& threadID) {
  const auto claim = co_await services_.registry.claimForWindow(window);
  if (!claim) co_return std::unexpected(Error::registry(claim.error()));
  if (!*claim) co_return false;
  const auto& lifecycle = (*claim)->lifecycle;
  if (!std::holds_alternative<CompanionActivationClaimLifecycle::active>(lifecycle.value)) {
    co_return std::unexpected(Error::existingActivationNotActive(lifecycle));
  }
  if ((*claim)->threadAssociation.boundThreadID() != threadID) {
    co_return std::unexpected(Error::destinationBoundToOtherThread());
  }
  co_return true;
}

boost::asio::awaitable<std::expected<CompanionActivationTarget, CompanionAgentSuccessorActivationError>>
CompanionAgentSuccessorActivationCoordinator::target(WindowIdentity window) {
  auto capture = co_await services_.descriptorCapture.captureDescriptor(window);
  if (!capture) co_return std::unexpected(Error::recoveryDescriptor(capture.error()));
  auto displayName = capture->applicationDisplayName.value_or(capture->descriptor.bundleIdentifier());
  CompanionActivationTarget target{
      .windowInstance = {window, WindowObservationID::random(), services_.captureScopeID, ThreadWindowBindingTime::now()},
      .recoveryDescriptor = std::move(capture->descriptor),
      .applicationDisplayName = std::move(displayName)};
  co_return target;
}

boost::asio::awaitable<std::expected<std::optional<ThreadWindowBindingSnapshot>, CompanionAgentSuccessorActivationError>>
CompanionAgentSuccessorActivationCoordinator::bindSuccessor(const CompanionAgentSuccessorActivationRequest& request,
                                                            const CompanionActivationTarget& target,
                                                            const ThreadWindowBindingSnapshot& predecessor,
                                                            WindowIdentity predecessorWindow) {
  const auto existing = co_await services_.bindingStore.reviseWindowInstanceEvidence(target.windowInstance, std::nullopt);
  if (!existing) co_return std::unexpected(Error::bindingStore(existing.error()));
  if (*existing) {
    if ((*existing)->threadID != request.threadID) co_return std::unexpected(Error::destinationBoundToOtherThread());
    co_return std::nullopt;
  }
  // Built before the await: g++ 12 mishandles a braced temporary inside a co_await expression.
  CreateThreadWindowBindingCommand command{
      .id = ThreadWindowBindingID::fresh(),
      .threadID = request.threadID,
      .relation = ThreadWindowBindingRelation::successor(predecessor.id),
      .creationSource = ThreadWindowBindingCreationSource::agentConfirmedSuccessor(request.dynamicToolCallID),
      .recoveryDescriptor = target.recoveryDescriptor,
      .evidence = {ThreadWindowBindingEvidence::currentWindowInstance(target.windowInstance),
                   ThreadWindowBindingEvidence::agentConfirmedSuccessor(
                       {request.dynamicToolCallID, predecessorWindow, target.windowInstance})},
      .committedAt = ThreadWindowBindingTime::now()};
  auto created = co_await services_.bindingStore.createBinding(std::move(command));
  if (!created) co_return std::unexpected(Error::bindingStore(created.error()));
  co_return std::move(*created);
}

boost::asio::awaitable<CompanionAgentSuccessorActivationError> CompanionAgentSuccessorActivationCoordinator::rollBack(
    CompanionAgentSuccessorPostBindingFailure primary, const std::optional<ThreadWindowBindingSnapshot>& created) {
  if (!created) co_return Error::of(std::move(primary));
  RetireThreadWindowBindingCommand retire{created->id, created->revision,
                                          std::max(ThreadWindowBindingTime::now(), created->updatedAt)};
  const auto retired = co_await services_.bindingStore.retireBinding(std::move(retire));
  if (!retired) co_return Error::successorBindingRollback(std::move(primary), retired.error());
  co_return Error::of(std::move(primary));
}

}  // namespace wayfern
