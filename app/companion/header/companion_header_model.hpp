#pragma once
// The observable model of a companion panel's header: the target application's name and the history
// list of that application's threads, presented on request and dismissed when the person picks a
// thread or the companion arrives at one. Built by the activation request factory; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_catalog/conversation_history_query.hpp"

namespace wayfern {

class ConversationHistoryCatalog;
class ConversationHistoryListChanges;

class CompanionHeaderModel {
 public:
  enum class Property { historyPresented, historyFocusRequestGeneration };
  using Observer = std::function<void(Property)>;

  struct Inputs {
    std::string targetApplicationName;
    ConversationHistoryApplicationIdentifier applicationIdentifier;
    ConversationHistoryQuery historyQuery;  // scoped to `applicationIdentifier`
    std::shared_ptr<ConversationHistoryCatalog> historyCatalog;
    std::shared_ptr<ConversationHistoryListChanges> historyListChanges;
  };

  // History empty, no further page, not loading, not presented, focus request generation 0.
  explicit CompanionHeaderModel(Inputs inputs);
  CompanionHeaderModel(const CompanionHeaderModel&) = delete;
  CompanionHeaderModel& operator=(const CompanionHeaderModel&) = delete;

  const std::string& targetApplicationName() const { return inputs_.targetApplicationName; }
  const ConversationHistoryApplicationIdentifier& applicationIdentifier() const {
    return inputs_.applicationIdentifier;
  }
  const ConversationHistoryQuery& historyQuery() const { return inputs_.historyQuery; }
  const std::shared_ptr<ConversationHistoryCatalog>& historyCatalog() const { return inputs_.historyCatalog; }
  const std::shared_ptr<ConversationHistoryListChanges>& historyListChanges() const {
    return inputs_.historyListChanges;
  }

  const std::vector<ConversationHistorySummary>& historyEntries() const { return historyEntries_; }
  bool historyHasMore() const { return historyHasMore_; }
  bool isHistoryLoading() const { return isHistoryLoading_; }
  bool isHistoryPresented() const { return isHistoryPresented_; }
  // Raised each time the list closes asking for the panel's focus to come back to the conversation.
  std::uint64_t historyFocusRequestGeneration() const { return historyFocusRequestGeneration_; }

  // Told after each change of a property, with the property changed.
  void addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

  // Shows the history list; nothing when it is shown already.
  void presentHistory();
  // Closes the list when it is shown, then, when asked, requests the focus back; nothing otherwise.
  void dismissHistory(bool requestFocus);

 private:
  void notify(Property property);

  const Inputs inputs_;
  std::vector<ConversationHistorySummary> historyEntries_;
  bool historyHasMore_ = false;
  bool isHistoryLoading_ = false;
  bool isHistoryPresented_ = false;
  std::uint64_t historyFocusRequestGeneration_ = 0;
  std::vector<Observer> observers_;
};

}  // namespace wayfern
