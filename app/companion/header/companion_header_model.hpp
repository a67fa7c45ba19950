#pragma once
// The observable model of a companion panel's header: the target application's name and the history of
// that application's threads, which the header's history sheet shows. It loads the history from the
// catalog in pages of 30, newest first, shows a thread started meanwhile at once (before the catalog
// knows it), follows the runtime's thread-list changes while the sheet is shown, and records whether the
// sheet is shown and when the header should take the keyboard focus back. One per companion activation,
// made by the activation request factory. Main thread only: every operation runs on `mainExecutor`.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "app/companion/header/companion_header_history_values.hpp"
#include "app/conversation/history_catalog/conversation_history_query.hpp"
#include "app/conversation/history_catalog/conversation_history_started_thread_buffer.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class ConversationHistoryCatalog;
class ConversationHistoryListChange;
class ConversationHistoryListChanges;
struct ConversationHistorySnapshot;

class CompanionHeaderModel : public std::enable_shared_from_this<CompanionHeaderModel> {
 public:
  static constexpr std::int64_t kHistoryPageSize = 30;

  enum class Property {
    historyState,
    historyEntries,
    historyHasMore,
    isLoadingMoreHistory,
    historyPresented,
    historyFocusRequestGeneration,
  };
  using Observer = std::function<void(Property)>;

  struct Inputs {
    std::string targetApplicationName;
    ConversationHistoryApplicationIdentifier applicationIdentifier;  // validated by the factory
    boost::asio::any_io_executor mainExecutor;
    // None when the agent runtime was not composed: every load fails as `runtimeUnavailable`.
    std::shared_ptr<ConversationHistoryCatalog> historyCatalog;
    // None: the shown history follows no changes.
    std::shared_ptr<ConversationHistoryListChanges> historyListChanges;
  };

  // History idle and empty, no further page, not presented, focus request generation 0.
  explicit CompanionHeaderModel(Inputs inputs);
  CompanionHeaderModel(const CompanionHeaderModel&) = delete;
  CompanionHeaderModel& operator=(const CompanionHeaderModel&) = delete;

  const std::string& targetApplicationName() const { return inputs_.targetApplicationName; }
  const ConversationHistoryApplicationIdentifier& applicationIdentifier() const {
    return inputs_.applicationIdentifier;
  }
  // The target application's threads, not archived, without a search term.
  const ConversationHistoryQuery& historyQuery() const { return historyQuery_; }

  // ---- Observed members ----
  const CompanionHeaderHistoryState& historyState() const { return historyState_; }
  // Always in entry order.
  const std::vector<CompanionHeaderHistoryEntry>& historyEntries() const { return historyEntries_; }
  bool historyHasMore() const { return historyHasMore_; }
  bool isLoadingMoreHistory() const { return isLoadingMoreHistory_; }
  bool isHistoryPresented() const { return isHistoryPresented_; }
  // Raised by one each time the header is asked to give the keyboard focus back to its history button.
  std::uint64_t historyFocusRequestGeneration() const { return historyFocusRequestGeneration_; }

  // Told after each change of a member, with the member changed; an equal value tells nobody.
  void addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

  // Shows the sheet and brings its content up to date: the catalog's last list at once, then the first
  // page. Nothing when the sheet is shown already.
  void presentHistory();
  // Hides the sheet and stops following changes; `restoringFocus` raises the focus request generation.
  // Nothing (no focus request either) when the sheet is not shown. A running refresh completes.
  void dismissHistory(bool restoringFocus);
  // The next page, unless none remains, one is loading or the first page is.
  boost::asio::awaitable<void> loadMoreHistory();
  // Reloads the first page; returns at once while a load runs. A reload `keepingReadyState` leaves a
  // ready list ready and drops its failure; `supersedingInFlight` replaces a load of the query in
  // flight instead of joining it.
  boost::asio::awaitable<void> reloadHistory(bool keepingReadyState, bool supersedingInFlight);
  // One change of the runtime's thread lists, handled to its end (a reload it starts included).
  boost::asio::awaitable<void> handleHistoryListChange(ConversationHistoryListChange change);

  // Runs `operation` to its end on the main thread, the model kept alive meanwhile.
  void spawn(boost::asio::awaitable<void> operation);

 private:
  template <class T>
  void assign(T& member, T value, Property property);
  void notify(Property property);

  boost::asio::awaitable<void> refreshHistory();
  void applyHistorySnapshot(const ConversationHistorySnapshot& snapshot);
  void insertStartedThread(const ConversationHistorySummary& summary);
  void removeEntries(const ThreadID& thread);
  boost::asio::awaitable<void> reloadAfterChange();
  void startHistoryChangeObservation();
  static boost::asio::awaitable<void> observeHistoryChanges(std::weak_ptr<CompanionHeaderModel> model,
                                                            std::shared_ptr<ConversationHistoryListChanges> changes);

  const Inputs inputs_;
  const ConversationHistoryQuery historyQuery_;
  CompanionHeaderHistoryState historyState_ = CompanionHeaderHistoryState::idle();
  std::vector<CompanionHeaderHistoryEntry> historyEntries_;
  bool historyHasMore_ = false;
  bool isLoadingMoreHistory_ = false;
  bool isHistoryPresented_ = false;
  std::uint64_t historyFocusRequestGeneration_ = 0;
  // How many entries the list keeps: a page, or every thread of the pages loaded so far.
  std::int64_t historyListBound_ = kHistoryPageSize;
  bool historyRefreshRunning_ = false;
  std::optional<foundation::OwnedTask<void>> historyChangeObservationTask_;
  ConversationHistoryStartedThreadBuffer startedThreadBuffer_;
  std::vector<Observer> observers_;
};

}  // namespace wayfern
