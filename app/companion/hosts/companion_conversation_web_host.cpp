#include "app/companion/hosts/companion_conversation_web_host.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

void endCompanionConversationItem(CompanionConversationItem& item, const std::string& reason,
                                  const std::optional<std::string>& detail) {
  item.completeNewTaskReplacementReadiness(
      ConversationDocumentReadinessOutcome::failed(ConversationWebItemFailure::documentNotCurrent()));
  item.forwardThreadResumeOutcome(
      ConversationThreadResumeOutcome::failed(ConversationWebItemFailure::threadResumeObservationEnded()));
  item.abandonPendingFirstMessage();
  item.tearDownDocument(reason, detail);
}

std::shared_ptr<CompanionConversationWebHost> CompanionConversationWebHost::make(CompanionActivationID activationID,
                                                                                 Item initialItem) {
  std::shared_ptr<CompanionConversationWebHost> host(
      new CompanionConversationWebHost(activationID, std::move(initialItem)));
  host->installNewConversationHandler(host->currentItem_);
  return host;
}

CompanionConversationWebHost::CompanionConversationWebHost(CompanionActivationID activationID, Item initialItem)
    : hostID_{foundation::Uuid::random()}, activationID_(activationID), currentItem_(std::move(initialItem)) {
  if (!currentItem_) foundation::contractViolation("a conversation host starts with an item");
}

std::vector<CompanionConversationWebHost::Item> CompanionConversationWebHost::presentedItems() const {
  if (stagedItem_) return {currentItem_, stagedItem_};
  return {currentItem_};
}

void CompanionConversationWebHost::attachSwitchController(std::shared_ptr<CompanionConversationSwitching> controller) {
  if (switchController_) foundation::contractViolation("a conversation host takes one switch controller");
  switchController_ = std::move(controller);
}

void CompanionConversationWebHost::stageItem(Item item) {
  if (stagedItem_) foundation::contractViolation("an item is staged already");
  if (!item || item == currentItem_) foundation::contractViolation("the staged item must be another item");
  installNewConversationHandler(item);
  setStagedItem(std::move(item));
}

void CompanionConversationWebHost::promoteStagedItem(const ConversationWebItemID& webItemID) {
  if (!stagedItem_ || stagedItem_->webItemID() != webItemID) {
    foundation::contractViolation("only the staged item can be promoted");
  }
  Item former = currentItem_;
  setCurrentItem(stagedItem_);
  setStagedItem(nullptr);
  endCompanionConversationItem(*former, "staged-item-promoted", std::nullopt);
}

void CompanionConversationWebHost::discardStagedItem() {
  if (!stagedItem_) return;
  Item former = stagedItem_;
  setStagedItem(nullptr);
  endCompanionConversationItem(*former, "staged-item-discarded", std::nullopt);
}

void CompanionConversationWebHost::replaceCurrentItem(Item item) {
  discardStagedItem();
  if (item == currentItem_) return;
  Item former = currentItem_;
  endCompanionConversationItem(*former, "current-item-replaced", std::nullopt);
  setCurrentItem(std::move(item));
  installNewConversationHandler(currentItem_);
}

void CompanionConversationWebHost::retireCurrentItem(const std::string& reason, std::optional<std::string> detail) {
  if (auto controller = std::exchange(switchController_, nullptr)) controller->detach();
  discardStagedItem();
  Item current = currentItem_;  // ending it may run code that replaces it
  endCompanionConversationItem(*current, reason, detail);
}

CompanionConversationNewTaskRequestOutcome CompanionConversationWebHost::requestNewTask() {
  return answerNewConversation(currentItem_.get());
}

void CompanionConversationWebHost::installNewConversationHandler(const Item& item) {
  std::weak_ptr<CompanionConversationWebHost> weakHost = weak_from_this();
  std::weak_ptr<CompanionConversationItem> weakItem = item;
  item->setRequestNewConversationHandler([weakHost, weakItem] {
    auto host = weakHost.lock();
    auto asking = weakItem.lock();
    if (!host || !asking) return CompanionConversationNewTaskRequestOutcome::blocked;
    return host->answerNewConversation(asking.get());
  });
}

CompanionConversationNewTaskRequestOutcome CompanionConversationWebHost::answerNewConversation(
    const CompanionConversationItem* asking) {
  if (asking != currentItem_.get() || !switchController_) return CompanionConversationNewTaskRequestOutcome::blocked;
  auto controller = switchController_;  // the request may retire the host's page
  return controller->requestNewTask();
}

void CompanionConversationWebHost::setCurrentItem(Item item) {
  if (item == currentItem_) return;
  currentItem_ = std::move(item);
  notify(Property::currentItem);
}

void CompanionConversationWebHost::setStagedItem(Item item) {
  if (item == stagedItem_) return;
  stagedItem_ = std::move(item);
  notify(Property::stagedItem);
}

void CompanionConversationWebHost::notify(Property property) {
  auto observers = observers_;  // an observer may add another
  for (auto& observer : observers) observer(property);
}

}  // namespace wayfern
