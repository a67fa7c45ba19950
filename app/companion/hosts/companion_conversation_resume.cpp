// The controller's resume of a history thread, the binding it then writes, and the repair of a
// registry association that failed after its binding was written.
#include <utility>

#include "app/companion/hosts/companion_conversation_switch_controller.hpp"
#include "app/companion/registry/companion_first_message_association.hpp"

namespace wayfern {

namespace {

using State = CompanionConversationSwitchState;
using Failure = CompanionConversationSwitchFailure;
using Retry = CompanionConversationRetryOperation;

// Names the binding the store keeps and the registry's refusal, as the first message's own repair does.
ConversationFirstMessageCoordinatorFailure associationAfterBindingPersisted(
    const ThreadID& threadID, const ThreadWindowBindingSnapshot& binding, const CompanionActivationRegistryError& error) {
  ConversationFirstMessageCoordinatorFailure failure;
  failure.kind = ConversationFirstMessageCoordinatorFailure::Case::activationAssociationAfterBindingPersisted;
  failure.threadID = threadID.rawValue();
  failure.bindingID = binding.id.rawValue.text();
  failure.companionRefusal = firstMessageRefusalOf(error);
  return failure;
}

}  // namespace

void CompanionConversationSwitchController::beginResume(const ThreadID& threadID) {
  switchTask_.reset();
  switchGeneration_ = foundation::Uuid::random();
  retryOperation_.reset();
  if (auto current = currentItem()) current->setConversationReplacementInProgress(true);
  setState(State::persistingBinding{threadID});
  startSwitchTask(runResume(weak_from_this(), threadID, switchGeneration_));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runResume(Weak weak, ThreadID threadID,
                                                                              foundation::Uuid generation) {
  auto settled = co_await settleWeakly(weak);
  auto self = weak.lock();
  if (!settled || !self || !self->isCurrentSwitch(generation)) co_return;
  if (!*settled) {
    if (auto current = self->currentItem()) current->setConversationReplacementInProgress(false);
    self->recordFailure(threadID, Failure::resume{ConversationWebItemFailure::firstMessage(settled->error())},
                        Retry::resume{threadID});
    co_return;
  }
  self->setState(State::resuming{threadID});
  self.reset();
  co_await performResume(weak, std::move(threadID), generation);
}

boost::asio::awaitable<void> CompanionConversationSwitchController::performResume(Weak weak, ThreadID threadID,
                                                                                  foundation::Uuid generation) {
  auto self = weak.lock();
  if (!self) co_return;
  auto* registry = self->dependencies_.activationRegistry;
  const auto activationID = self->dependencies_.activationID;
  const auto executor = self->dependencies_.mainExecutor;
  self.reset();
  auto claim = co_await registry->claimForActivation(activationID);
  self = weak.lock();
  if (!self || !self->isCurrentSwitch(generation)) co_return;
  if (!claim) {
    if (auto current = self->currentItem()) current->setConversationReplacementInProgress(false);
    self->recordFailure(threadID, Failure::activationClaim{std::move(claim.error())}, Retry::resume{threadID});
    co_return;
  }
  std::optional<CompanionThreadBinding> expected;
  if (const auto* held = claim->binding()) expected = *held;

  auto monitor = std::make_shared<ConversationThreadResumeMonitor>(executor);
  auto shown = self->host();
  if (!shown) co_return;
  shown->replaceCurrentItem(self->dependencies_.items->makeResumeItem(threadID, monitor));
  self.reset();
  shown.reset();

  auto outcomes = co_await monitor->waitForOutcome();
  for (;;) {
    auto outcome = co_await outcomes->next();
    if (!outcome) co_return;
    self = weak.lock();
    if (!self || !self->isCurrentSwitch(generation)) co_return;
    if (const auto* failure = outcome->failure()) {
      // The same page may still succeed: keep waiting.
      self->retryOperation_ = Retry::resume{threadID};
      self->setState(State::failed{threadID, Failure::resume{*failure}});
      self.reset();
      continue;
    }
    if (*outcome->succeededThread() != threadID) {
      self->recordFailure(threadID, Failure::resume{ConversationWebItemFailure::threadRequired()},
                          Retry::resume{threadID});
      co_return;
    }
    self->beginBindingPersistence(self->planFor(threadID, std::move(expected)));
    co_return;
  }
}

CompanionConversationAssociationPlan CompanionConversationSwitchController::planFor(
    const ThreadID& threadID, std::optional<CompanionThreadBinding> expected) const {
  const auto& target = dependencies_.target;
  CreateThreadWindowBindingCommand replacement{
      ThreadWindowBindingID{foundation::Uuid::random()},
      threadID,
      ThreadWindowBindingRelation::supporting(),
      ThreadWindowBindingCreationSource::userConfirmed(),
      target.recoveryDescriptor,
      {ThreadWindowBindingEvidence::userConfirmed(),
       ThreadWindowBindingEvidence::currentWindowInstance(target.windowInstance)},
      ThreadWindowBindingTime::now()};
  return {threadID, std::move(expected), std::move(replacement)};
}

boost::asio::awaitable<std::optional<CompanionConversationSwitchController::Settlement>>
CompanionConversationSwitchController::settleWeakly(Weak weak) {
  auto self = weak.lock();
  if (!self) co_return std::nullopt;
  auto settling = self->settlePendingRegistryWork();
  self.reset();
  co_return co_await std::move(settling);
}

boost::asio::awaitable<CompanionConversationSwitchController::Settlement>
CompanionConversationSwitchController::settlePendingRegistryWork() {
  auto noted = currentItem();
  std::shared_ptr<foundation::SharedOutcome<Settlement>> repair = registryRepair_.outcome;
  if (!repair && pendingRegistryAssociation_) {
    repair = registryRepair_.outcome = std::make_shared<foundation::SharedOutcome<Settlement>>();
    // Independent of the switch that started it: cancelling that switch leaves the repair running.
    registryRepair_.task.emplace(dependencies_.mainExecutor,
                                 repairPendingRegistryAssociation(weak_from_this(), *pendingRegistryAssociation_));
  }
  if (repair) {
    auto repaired = co_await repair->wait();
    if (!repaired) co_return repaired;
  }
  if (noted) co_return co_await noted->settleFirstMessageRegistryAssociation();
  co_return Settlement{};
}

boost::asio::awaitable<void> CompanionConversationSwitchController::repairPendingRegistryAssociation(
    Weak weak, CompanionPendingRegistryAssociation pending) {
  auto self = weak.lock();
  if (!self) co_return;
  auto outcome = self->registryRepair_.outcome;
  auto step = self->registryStep(pending);
  self.reset();
  auto result = co_await std::move(step);
  self = weak.lock();
  Settlement settlement;
  if (auto* refused = std::get_if<CompanionConversationBindingSwitchResult::registryFailed>(&result.value)) {
    settlement = std::unexpected(associationAfterBindingPersisted(pending.plan.threadID, pending.binding, refused->failure));
  } else if (self) {
    self->pendingRegistryAssociation_.reset();
  }
  if (self) self->registryRepair_.outcome.reset();
  outcome->resolve(std::move(settlement));
}

boost::asio::awaitable<CompanionConversationBindingSwitchResult> CompanionConversationSwitchController::registryStep(
    CompanionPendingRegistryAssociation pending) const {
  auto* registry = dependencies_.activationRegistry;
  const auto activationID = dependencies_.activationID;
  std::optional<CompanionActivationRegistryResult<CompanionActivationClaim>> associated;
  if (pending.plan.expected) {
    const CompanionThreadBinding expected = *pending.plan.expected;
    associated.emplace(co_await registry->replaceThreadAssociation(activationID, expected, pending.replacement));
  } else {
    associated.emplace(co_await registry->associateThread(activationID, pending.replacement));
  }
  if (!*associated) {
    co_return CompanionConversationBindingSwitchResult::registryFailed{std::move(pending.binding), pending.replacement,
                                                                       std::move(associated->error())};
  }
  co_return CompanionConversationBindingSwitchResult::succeeded{std::move(pending.binding)};
}

void CompanionConversationSwitchController::beginBindingPersistence(CompanionConversationAssociationPlan plan) {
  switchTask_.reset();  // may be the resume that calls this; it ends right after
  retryOperation_.reset();
  setState(State::persistingBinding{plan.threadID});
  startSwitchTask(runBindingPersistence(weak_from_this(), std::move(plan)));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runBindingPersistence(
    Weak weak, CompanionConversationAssociationPlan plan) {
  auto self = weak.lock();
  if (!self) co_return;
  // A copy: the switch is the controller's, which may go while the store writes.
  auto bindingSwitch = self->dependencies_.bindingSwitch;
  self.reset();
  auto result = co_await bindingSwitch.switchBinding(plan);
  // Applied even when the controller was detached meanwhile: the binding file is the truth.
  if (auto owner = weak.lock()) owner->handleBindingSwitchResult(std::move(result), plan);
}

void CompanionConversationSwitchController::retryRegistryAssociation(CompanionPendingRegistryAssociation pending) {
  setState(State::persistingBinding{pending.plan.threadID});
  retryOperation_.reset();
  // Reachable only from a failed state, when no switch runs: nothing to cancel.
  switchTask_.emplace(dependencies_.mainExecutor, runRegistryRetry(weak_from_this(), std::move(pending)));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runRegistryRetry(
    Weak weak, CompanionPendingRegistryAssociation pending) {
  auto self = weak.lock();
  if (!self) co_return;
  auto step = self->registryStep(pending);
  self.reset();
  auto result = co_await std::move(step);
  if (auto owner = weak.lock()) owner->handleBindingSwitchResult(std::move(result), pending.plan);
}

void CompanionConversationSwitchController::handleBindingSwitchResult(
    CompanionConversationBindingSwitchResult result, const CompanionConversationAssociationPlan& plan) {
  using Result = CompanionConversationBindingSwitchResult;
  const ThreadID threadID = plan.threadID;
  if (std::holds_alternative<Result::succeeded>(result.value)) {
    pendingRegistryAssociation_.reset();
    retryOperation_.reset();
    setState(State::ready{threadID});
    if (dependencies_.onSwitchCompleted) dependencies_.onSwitchCompleted(threadID);
    return;
  }
  if (auto* refused = std::get_if<Result::persistenceFailed>(&result.value)) {
    recordFailure(threadID, Failure::bindingPersistence{std::move(refused->failure)}, Retry::persist{plan});
    return;
  }
  auto& registryFailed = std::get<Result::registryFailed>(result.value);
  CompanionPendingRegistryAssociation pending{plan, registryFailed.binding, registryFailed.replacement};
  pendingRegistryAssociation_ = pending;
  recordFailure(threadID,
                Failure::registryAfterBindingPersistence{registryFailed.replacement.bindingID.bindingID,
                                                         std::move(registryFailed.failure)},
                Retry::registry{std::move(pending)});
}

}  // namespace wayfern
