#include "app/companion/hosts/companion_conversation_switch_controller.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

std::shared_ptr<CompanionConversationSwitchController> CompanionConversationSwitchController::make(
    Dependencies dependencies) {
  if (dependencies.clock == nullptr || dependencies.activationRegistry == nullptr || !dependencies.items ||
      !dependencies.makeComposerFocusRequest) {
    foundation::contractViolation("the switch controller needs its clock, registry, item factory and focus requests");
  }
  return std::shared_ptr<CompanionConversationSwitchController>(
      new CompanionConversationSwitchController(std::move(dependencies)));
}

CompanionConversationSwitchController::CompanionConversationSwitchController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

CompanionConversationSwitchController::~CompanionConversationSwitchController() {
  if (focus_.request) focus_.request->stopMonitoring();
}

CompanionConversationSwitchController::Item CompanionConversationSwitchController::currentItem() const {
  auto shown = host();
  return shown ? shown->currentItem() : nullptr;
}

void CompanionConversationSwitchController::setState(CompanionConversationSwitchState state) {
  state_ = std::move(state);
  auto observers = stateObservers_;
  for (auto& observer : observers) observer();
}

void CompanionConversationSwitchController::recordFailure(const ThreadID& threadID,
                                                          CompanionConversationSwitchFailure failure,
                                                          CompanionConversationRetryOperation retry) {
  retryOperation_ = std::move(retry);
  setState(CompanionConversationSwitchState::failed{threadID, std::move(failure)});
}

void CompanionConversationSwitchController::startSwitchTask(boost::asio::awaitable<void> body) {
  // The task being replaced may be the one running this: it is only cancelled, its frame lives on.
  switchTask_.reset();
  switchTask_.emplace(dependencies_.mainExecutor, std::move(body));
}

CompanionConversationNewTaskRequestOutcome CompanionConversationSwitchController::requestNewTask() {
  if (state_.blocksNewTask()) return CompanionConversationNewTaskRequestOutcome::blocked;
  auto current = currentItem();
  if (!current || current->hasActiveConversationMutation()) return CompanionConversationNewTaskRequestOutcome::blocked;
  cancelComposerFocus();
  focus_.request = dependencies_.makeComposerFocusRequest(dependencies_.target.windowInstance.identity.processID);
  startComposerFocusDeadline();
  if (!threadOf(*current)) {
    awaitUnboundItemReadiness();
    return CompanionConversationNewTaskRequestOutcome::alreadyUnbound;
  }
  beginNewTaskTransition();
  return CompanionConversationNewTaskRequestOutcome::started;
}

void CompanionConversationSwitchController::switchToThread(const ThreadID& threadID) {
  if (state_.blocksConversationSwitch()) return;
  auto current = currentItem();
  if (!current || current->hasActiveConversationMutation()) return;
  cancelComposerFocus();
  if (current->threadID() == threadID) {
    retryOperation_.reset();
    setState(CompanionConversationSwitchState::ready{threadID});
    if (dependencies_.onSwitchCompleted) dependencies_.onSwitchCompleted(threadID);
    return;
  }
  beginResume(threadID);
}

void CompanionConversationSwitchController::retry() {
  if (!retryOperation_) return;
  if (std::holds_alternative<CompanionConversationSwitchState::persistingBinding>(state_.value)) return;
  using Retry = CompanionConversationRetryOperation;
  auto operation = *retryOperation_;  // the operation started clears the stored one
  std::visit(CaseVisitor{
                 [this](const Retry::restoreNewTaskPresentation& restore) {
                   retryNewTaskPresentationRestore(restore.threadID, restore.originalFailure);
                 },
                 [this](const Retry::resume& resume) { beginResume(resume.threadID); },
                 [this](const Retry::persist& persist) { beginBindingPersistence(persist.plan); },
                 [this](const Retry::registry& registry) { retryRegistryAssociation(registry.association); },
                 [this](const Retry::newTask&) { (void)requestNewTask(); },
             },
             operation.value);
}

void CompanionConversationSwitchController::detach() {
  switchGeneration_ = foundation::Uuid::random();
  cancelComposerFocus();
  switchTask_.reset();
  newTaskDeadlineTask_.reset();
  if (newTaskTransition_) {
    clearTransitionHandlers(*newTaskTransition_);
    newTaskTransition_.reset();
  }
}

}  // namespace wayfern
