// The steps owed for a started thread: its model service, then, for a companion, the window binding in
// the binding store and the association in the activation registry, each kept in the pending commit
// until it is done so that a retry picks up where the last attempt stopped.
#include <chrono>
#include <memory>
#include <utility>
#include <variant>

#include "app/conversation/first_message/coordinator/conversation_first_message_coordinator.hpp"
#include "app/conversation/first_message/coordinator/first_message_coordinator_failures.hpp"

namespace wayfern {
namespace {

using namespace first_message_coordinator_failures;
using Outcome = FirstMessageBindingSwitchOutcome;

}  // namespace

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<std::optional<FirstMessageThreadBinding>>>
ConversationFirstMessageCoordinator::currentThreadAssociation() {
  if (!companion_) co_return std::optional<FirstMessageThreadBinding>{};
  auto current = co_await companion_->currentThreadAssociation();
  if (!current) {
    co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::activationClaim, std::nullopt, current.error()));
  }
  co_return std::move(*current);
}

std::optional<FirstMessageAssociationPlan> ConversationFirstMessageCoordinator::makeAssociationPlan(
    const ThreadID& threadID, std::optional<FirstMessageThreadBinding> expected) const {
  if (!companion_) return std::nullopt;
  return FirstMessageAssociationPlan{
      .threadID = threadID,
      .expected = std::move(expected),
      .bindingID = foundation::Uuid::random(),
      .committedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()),
  };
}

boost::asio::awaitable<FirstMessageBindingSwitchOutcome> ConversationFirstMessageCoordinator::bindingSwitchStep(
    const PendingCommit& commit) {
  switch (commit.phase) {
    case PendingPhase::registry:
      co_return co_await companion_->associateInRegistry(*commit.plan, *commit.binding, *commit.replacement);
    case PendingPhase::committed:
      co_return Outcome{Outcome::Succeeded{*commit.binding}};
    case PendingPhase::modelService:
    case PendingPhase::persistence:
      break;
  }
  co_return co_await companion_->switchBinding(*commit.plan);
}

ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>
ConversationFirstMessageCoordinator::applyBindingSwitchResult(FirstMessageBindingSwitchOutcome outcome,
                                                              PendingCommit commit) {
  const ThreadID threadID = commit.receipt.threadID;
  if (auto* succeeded = std::get_if<Outcome::Succeeded>(&outcome.value)) {
    pendingCommit_.reset();
    return ConversationFirstMessageReceipt{threadID, std::move(commit.workspaceURL), std::move(commit.receipt.response),
                                           std::move(succeeded->binding)};
  }
  if (auto* refused = std::get_if<Outcome::PersistenceFailed>(&outcome.value)) {
    // The commit stays in `persistence`: the retry writes the same binding again.
    return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::bindingCommitAfterThreadCreated, threadID,
                                              std::move(refused->failure)));
  }
  auto& registryFailed = std::get<Outcome::RegistryFailed>(outcome.value);
  auto failure = coordinatorFailure(CoordinatorFailure::Case::activationAssociationAfterBindingPersisted, threadID,
                                    std::move(registryFailed.failure));
  failure.bindingID = registryFailed.binding.bindingID.text();
  commit.phase = PendingPhase::registry;
  commit.binding = std::move(registryFailed.binding);
  commit.replacement = std::move(registryFailed.replacement);
  pendingCommit_ = std::move(commit);
  return std::unexpected(std::move(failure));
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<ConversationFirstMessageReceipt>>
ConversationFirstMessageCoordinator::commitPendingFirstMessage() {
  requireOwnStrand();
  if (auto repaired = co_await repairStep(); !repaired) co_return std::unexpected(std::move(repaired.error()));
  // An abandoned coordinator has nothing to finish.
  if (isAbandoned_ || !pendingCommit_) {
    co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned));
  }
  const ThreadID threadID = pendingCommit_->receipt.threadID;
  if (pendingCommit_->phase == PendingPhase::modelService) {
    const auto receipt = pendingCommit_->receipt;
    const auto service = pendingCommit_->service;
    if (modelServices_) {
      auto saved = co_await modelServices_->save(service, receipt.threadID, false);
      if (!saved) {
        co_return std::unexpected(coordinatorRuntimeFailure(AgentRuntimeBusFailure::modelServicePersistenceAfterThreadCreated(
            AgentRuntimeMethod::threadStart, receipt, service, saved.error())));
      }
    }
    if (isAbandoned_ || !pendingCommit_) {
      co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandonedAfterThreadCreated, threadID));
    }
    pendingCommit_->phase = PendingPhase::persistence;
  }
  if (!pendingCommit_->plan || !companion_) {
    auto commit = *std::exchange(pendingCommit_, std::nullopt);
    co_return ConversationFirstMessageReceipt{threadID, std::move(commit.workspaceURL), std::move(commit.receipt.response)};
  }
  // A copy: `abandon` may take the pending commit while the store or the registry works.
  const PendingCommit commit = *pendingCommit_;
  auto outcome = co_await bindingSwitchStep(commit);
  // Nothing written is undone; the lease goes with `abandon`.
  if (isAbandoned_) {
    co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandonedAfterThreadCreated, threadID));
  }
  co_return applyBindingSwitchResult(std::move(outcome), commit);
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<void>>
ConversationFirstMessageCoordinator::repairRegistryAssociation() {
  return onStrand([this]() -> boost::asio::awaitable<Result<void>> { co_return co_await repairStep(); });
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<void>> ConversationFirstMessageCoordinator::repairStep() {
  requireOwnStrand();
  // A repair under way is shared; only the caller that started it clears it.
  if (auto running = registryRepair_) co_return co_await running->wait();
  if (isAbandoned_) co_return std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned));
  if (!pendingCommit_ || pendingCommit_->phase != PendingPhase::registry || !pendingCommit_->plan || !companion_) {
    co_return Result<void>{};
  }
  auto outcome = std::make_shared<RepairOutcome>();
  registryRepair_ = outcome;
  // Whatever ends the starter's wait (a cancellation too) ends the others' with it.
  struct Finish {
    ConversationFirstMessageCoordinator& coordinator;
    std::shared_ptr<RepairOutcome> outcome;
    ~Finish() {
      if (coordinator.registryRepair_ == outcome) coordinator.registryRepair_.reset();
      outcome->resolve(std::unexpected(coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandoned)));
    }
  } finish{*this, outcome};
  auto repaired = co_await registryRepairBody(*pendingCommit_);
  outcome->resolve(repaired);
  co_return repaired;
}

boost::asio::awaitable<ConversationFirstMessageCoordinator::Result<void>>
ConversationFirstMessageCoordinator::registryRepairBody(PendingCommit commit) {
  auto outcome = co_await companion_->associateInRegistry(*commit.plan, *commit.binding, *commit.replacement);
  if (isAbandoned_) {
    co_return std::unexpected(
        coordinatorFailure(CoordinatorFailure::Case::coordinatorAbandonedAfterThreadCreated, commit.receipt.threadID));
  }
  auto applied = applyBindingSwitchResult(std::move(outcome), commit);
  if (!applied) co_return std::unexpected(std::move(applied.error()));
  // The receipt is handed out by the commit that follows.
  commit.phase = PendingPhase::committed;
  commit.binding = std::move(applied->binding);
  pendingCommit_ = std::move(commit);
  co_return Result<void>{};
}

}  // namespace wayfern
