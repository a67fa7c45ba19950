// The controller's new-task transition: a fresh page staged beneath the shown one, swapped in once
// the shown page is prepared and the fresh one ready, within 3 s; on failure the fresh page goes and
// the shown page is asked back to its normal presentation, also within 3 s.
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "app/companion/hosts/companion_conversation_switch_controller.hpp"

namespace wayfern {

namespace {

using State = CompanionConversationSwitchState;
using Failure = CompanionConversationSwitchFailure;
using Retry = CompanionConversationRetryOperation;

// Sleeps the page-transition deadline on the continuous clock: none when it passed, the error code
// when the wait failed otherwise; a cancelled wait throws on.
boost::asio::awaitable<std::optional<std::int64_t>> sleepThroughDeadline(foundation::Clock& clock) {
  try {
    co_await clock.sleepUntilContinuous(clock.continuousNow() +
                                        CompanionConversationSwitchController::kPageTransitionDeadline);
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) throw;
    co_return error.code().value();
  }
  co_return std::nullopt;
}

}  // namespace

std::optional<ThreadID> CompanionConversationSwitchController::threadOf(const CompanionConversationItem& item) {
  if (auto thread = item.threadID()) return thread;
  return item.pendingCreatedThreadID();
}

bool CompanionConversationSwitchController::isCurrentTransition(foundation::Uuid generation) const {
  return newTaskTransition_ && newTaskTransition_->generation == generation;
}

void CompanionConversationSwitchController::beginNewTaskTransition() {
  switchTask_.reset();
  newTaskDeadlineTask_.reset();
  switchGeneration_ = foundation::Uuid::random();
  const auto generation = switchGeneration_;
  retryOperation_.reset();
  auto shown = host();
  auto incumbent = shown->currentItem();
  incumbent->setConversationReplacementInProgress(true);
  auto replacement = dependencies_.items->makeNewTaskItem();
  newTaskTransition_ = CompanionConversationNewTaskTransition{generation, incumbent, replacement, false, false};
  setState(State::preparingNewTask{});

  Weak weak = weak_from_this();
  incumbent->setNewTaskPresentationPreparedHandler([weak, generation](const ConversationWebItemID& id) {
    if (auto self = weak.lock()) self->handleIncumbentPrepared(id, generation);
  });
  if (auto ready = replacement->newTaskReplacementReadinessOutcome()) {
    handleReplacementReadiness(*ready, replacement->webItemID(), generation);
  } else {
    replacement->setNewTaskReplacementReadinessHandler(
        [weak, generation](const ConversationWebItemID& id, const ConversationDocumentReadinessOutcome& outcome) {
          if (auto self = weak.lock()) self->handleReplacementReadiness(outcome, id, generation);
        });
  }
  if (!isCurrentTransition(generation)) return;  // the replacement had failed already
  shown->stageItem(replacement);
  startNewTaskDeadline(generation);
  startSwitchTask(runNewTaskPreparation(weak, generation));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runNewTaskPreparation(
    Weak weak, foundation::Uuid generation) {
  auto settled = co_await settleWeakly(weak);
  auto self = weak.lock();
  if (!settled || !self) co_return;
  if (!*settled) {
    self->failNewTaskTransition(
        generation, TransitionFailure::presentation(ConversationWebItemFailure::firstMessage(settled->error())));
    co_return;
  }
  if (!self->isCurrentTransition(generation)) co_return;
  self->newTaskTransition_->incumbent->startNewTaskPresentation(
      [weak, generation](const ConversationNewTaskPresentationStartResult& result) {
        if (auto owner = weak.lock()) owner->handleNewTaskPresentationStart(result, generation);
      });
}

void CompanionConversationSwitchController::handleNewTaskPresentationStart(
    const ConversationNewTaskPresentationStartResult& result, foundation::Uuid generation) {
  if (!isCurrentTransition(generation)) return;
  switchTask_.reset();
  if (result.failure) failNewTaskTransition(generation, TransitionFailure::presentation(*result.failure));
}

void CompanionConversationSwitchController::handleIncumbentPrepared(const ConversationWebItemID& id,
                                                                    foundation::Uuid generation) {
  if (!isCurrentTransition(generation) || newTaskTransition_->incumbent->webItemID() != id) return;
  newTaskTransition_->incumbentPrepared = true;
  completeNewTaskTransitionIfReady(generation);
}

void CompanionConversationSwitchController::handleReplacementReadiness(
    const ConversationDocumentReadinessOutcome& outcome, const ConversationWebItemID& id,
    foundation::Uuid generation) {
  if (!isCurrentTransition(generation) || newTaskTransition_->replacement->webItemID() != id) return;
  if (outcome.failure) {
    failNewTaskTransition(generation, TransitionFailure::presentation(*outcome.failure));
    return;
  }
  newTaskTransition_->replacementReady = true;
  completeNewTaskTransitionIfReady(generation);
}

void CompanionConversationSwitchController::completeNewTaskTransitionIfReady(foundation::Uuid generation) {
  if (!isCurrentTransition(generation)) return;
  if (!newTaskTransition_->incumbentPrepared || !newTaskTransition_->replacementReady) return;
  newTaskDeadlineTask_.reset();
  auto transition = *std::exchange(newTaskTransition_, std::nullopt);
  clearTransitionHandlers(transition);
  if (auto shown = host()) shown->promoteStagedItem(transition.replacement->webItemID());
  retryOperation_.reset();
  finishNewTaskTransition(transition.replacement, generation);
}

void CompanionConversationSwitchController::finishNewTaskTransition(const Item& replacement,
                                                                    foundation::Uuid generation) {
  if (!isCurrentSwitch(generation) || currentItem() != replacement) return;
  setState(State::idle{});
  startComposerFocusTask(replacement);
}

void CompanionConversationSwitchController::clearTransitionHandlers(
    const CompanionConversationNewTaskTransition& transition) {
  transition.incumbent->setNewTaskPresentationPreparedHandler(nullptr);
  transition.replacement->setNewTaskReplacementReadinessHandler(nullptr);
}

void CompanionConversationSwitchController::failNewTaskTransition(foundation::Uuid generation,
                                                                  TransitionFailure failure) {
  if (!isCurrentTransition(generation)) return;
  auto incumbent = newTaskTransition_->incumbent;
  auto thread = threadOf(*incumbent);
  if (!thread) return;  // a transition begins only from a page with a thread
  cancelComposerFocus();
  switchTask_.reset();
  newTaskDeadlineTask_.reset();  // may be the deadline running this
  clearTransitionHandlers(*newTaskTransition_);
  newTaskTransition_.reset();
  if (auto shown = host()) shown->discardStagedItem();
  Weak weak = weak_from_this();
  incumbent->restoreNewTaskPresentation(
      [weak, generation, threadID = *thread, failure](const ConversationNewTaskPresentationRestoreResult& result) {
        auto self = weak.lock();
        if (!self || !self->isCurrentSwitch(generation)) return;
        self->switchTask_.reset();
        self->handleNewTaskPresentationRestore(result, threadID, failure);
      });
  startRestoreDeadline(generation, *thread, std::move(failure));
}

void CompanionConversationSwitchController::handleNewTaskPresentationRestore(
    const ConversationNewTaskPresentationRestoreResult& result, const ThreadID& threadID,
    const TransitionFailure& failure) {
  newTaskDeadlineTask_.reset();
  if (!result.failure) {
    if (auto current = currentItem()) current->setConversationReplacementInProgress(false);
    recordFailure(threadID, Failure::newTaskTransition{failure}, Retry::newTask{});
    return;
  }
  recordFailure(threadID, Failure::newTaskPresentationRestore{failure, *result.failure},
                Retry::restoreNewTaskPresentation{threadID, failure});
}

void CompanionConversationSwitchController::startNewTaskDeadline(foundation::Uuid generation) {
  newTaskDeadlineTask_.emplace(dependencies_.mainExecutor,
                               runNewTaskDeadline(weak_from_this(), *dependencies_.clock, generation));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runNewTaskDeadline(Weak weak,
                                                                                       foundation::Clock& clock,
                                                                                       foundation::Uuid generation) {
    auto waitError = co_await sleepThroughDeadline(clock);
    auto self = weak.lock();
    if (!self || !self->isCurrentTransition(generation)) co_return;
    const auto& transition = *self->newTaskTransition_;
    self->failNewTaskTransition(
        generation, waitError ? TransitionFailure::deadlineWaitFailed(*waitError)
                              : TransitionFailure::deadlineExceeded(!transition.incumbentPrepared,
                                                                    !transition.replacementReady));
}

void CompanionConversationSwitchController::startRestoreDeadline(foundation::Uuid generation,
                                                                 const ThreadID& threadID, TransitionFailure failure) {
  newTaskDeadlineTask_.reset();
  newTaskDeadlineTask_.emplace(dependencies_.mainExecutor, runRestoreDeadline(weak_from_this(), *dependencies_.clock,
                                                                              generation, threadID, std::move(failure)));
}

boost::asio::awaitable<void> CompanionConversationSwitchController::runRestoreDeadline(Weak weak,
                                                                                       foundation::Clock& clock,
                                                                                       foundation::Uuid generation,
                                                                                       ThreadID threadID,
                                                                                       TransitionFailure failure) {
    auto waitError = co_await sleepThroughDeadline(clock);
    auto self = weak.lock();
    if (!self || !self->isCurrentSwitch(generation)) co_return;
    self->switchGeneration_ = foundation::Uuid::random();  // a late restore answer is dropped
    self->switchTask_.reset();
    auto restoration = waitError ? ConversationWebItemFailure::presentationTransitionDeadlineWaitFailed(*waitError)
                                 : ConversationWebItemFailure::presentationTransitionDeadlineExceeded();
    self->recordFailure(threadID, Failure::newTaskPresentationRestore{failure, std::move(restoration)},
                        Retry::restoreNewTaskPresentation{threadID, failure});
    // Last: this is the task being cleared.
    self->newTaskDeadlineTask_.reset();
}

void CompanionConversationSwitchController::retryNewTaskPresentationRestore(const ThreadID& threadID,
                                                                            const TransitionFailure& failure) {
  auto current = currentItem();
  if (!current || threadOf(*current) != threadID) return;
  switchTask_.reset();
  retryOperation_.reset();
  setState(State::preparingNewTask{});
  switchGeneration_ = foundation::Uuid::random();
  const auto generation = switchGeneration_;
  Weak weak = weak_from_this();
  // The item keeps this answer until it gives it: a strong hold on the item here kept it alive for ever when
  // no answer came.
  current->restoreNewTaskPresentation(
      [weak, generation, threadID, failure, item = std::weak_ptr(current)](
          const ConversationNewTaskPresentationRestoreResult& result) {
        auto self = weak.lock();
        if (!self || !self->isCurrentSwitch(generation)) return;
        self->switchTask_.reset();
        self->newTaskDeadlineTask_.reset();
        if (result.failure) {
          self->recordFailure(threadID, Failure::newTaskPresentationRestore{failure, *result.failure},
                              Retry::restoreNewTaskPresentation{threadID, failure});
          return;
        }
        if (auto answered = item.lock()) answered->setConversationReplacementInProgress(false);
        self->retryOperation_.reset();
        self->setState(State::ready{threadID});
      });
  startRestoreDeadline(generation, threadID, failure);
}

}  // namespace wayfern
