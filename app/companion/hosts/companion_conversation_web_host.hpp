#pragma once
// The conversation pages of one companion activation: the page shown (always one) and, while a new
// task is prepared, the page loading invisibly beneath it. An item that leaves the host (replaced,
// promoted away, discarded) or that the host retires is ended in four steps: a readiness wait on it
// fails with `documentNotCurrent`, a resume wait with `threadResumeObservationEnded`, a first message
// not yet committed is abandoned, and its document is torn down with the reason. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/companion_activation_id.hpp"
#include "app/companion/hosts/companion_conversation_host_id.hpp"
#include "app/companion/hosts/companion_conversation_hosting.hpp"
#include "app/companion/hosts/companion_conversation_item.hpp"
#include "app/companion/hosts/companion_conversation_switching.hpp"

namespace wayfern {

class CompanionConversationWebHost final : public CompanionConversationHosting,
                                          public std::enable_shared_from_this<CompanionConversationWebHost> {
 public:
  enum class Property { currentItem, stagedItem };
  using Observer = std::function<void(Property)>;
  using Item = std::shared_ptr<CompanionConversationItem>;

  static std::shared_ptr<CompanionConversationWebHost> make(CompanionActivationID activationID, Item initialItem);
  CompanionConversationWebHost(const CompanionConversationWebHost&) = delete;
  CompanionConversationWebHost& operator=(const CompanionConversationWebHost&) = delete;

  const CompanionConversationHostID& hostID() const override { return hostID_; }
  const CompanionActivationID& activationID() const override { return activationID_; }
  std::optional<ThreadID> currentThreadID() const override { return currentItem_->threadID(); }
  const Item& currentItem() const { return currentItem_; }
  const Item& stagedItem() const { return stagedItem_; }
  // The current item, then the staged one while an item is staged.
  std::vector<Item> presentedItems() const;
  void addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

  // Once, right after the controller is made.
  void attachSwitchController(std::shared_ptr<CompanionConversationSwitching> controller);
  bool hasSwitchController() const { return switchController_ != nullptr; }

  // No item may be staged, and `item` is not the current one.
  void stageItem(Item item);
  // `webItemID` names the staged item; the former current item ends with "staged-item-promoted".
  void promoteStagedItem(const ConversationWebItemID& webItemID);
  // Ends a staged item with "staged-item-discarded"; nothing without one.
  void discardStagedItem();
  // Discards a staged item; a new current item ends the former one with "current-item-replaced".
  void replaceCurrentItem(Item item);
  // Detaches and drops the controller, discards a staged item and ends the current item with the
  // reason, which stays current with its document gone.
  void retireCurrentItem(const std::string& reason, std::optional<std::string> detail = std::nullopt) override;
  // Asks the attached switch controller for a new task, as the current page's own request does.
  CompanionConversationNewTaskRequestOutcome requestNewTask() override;

 private:
  CompanionConversationWebHost(CompanionActivationID activationID, Item initialItem);
  void installNewConversationHandler(const Item& item);
  CompanionConversationNewTaskRequestOutcome answerNewConversation(const CompanionConversationItem* asking);
  void setCurrentItem(Item item);
  void setStagedItem(Item item);
  void notify(Property property);

  const CompanionConversationHostID hostID_;
  const CompanionActivationID activationID_;
  Item currentItem_;
  Item stagedItem_;
  std::shared_ptr<CompanionConversationSwitching> switchController_;
  std::vector<Observer> observers_;
};

// The four steps that end an item, in order.
void endCompanionConversationItem(CompanionConversationItem& item, const std::string& reason,
                                  const std::optional<std::string>& detail);

}  // namespace wayfern
