#pragma once
// The model of every conversation list outside a conversation page: the recent conversations of the home
// window and the status menu (at most 6), and the searchable, paged history of the conversation window
// and the archived-conversations page with the conversation shown for the selected thread, archive and
// restore. Both lists follow the runtime's thread-list changes.
//
// Main thread only: every member is read and written on `mainExecutor`, where every operation runs.
// Operations suspend while the catalog works; a result is applied only while the generation it was asked
// under is still the latest, so a late answer never overwrites a newer query. Observers hear of every
// change of an observed member; writing an equal value tells nobody.
//
// Callers keep the model alive while an operation of theirs runs (`spawn` does so for them).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_catalog/conversation_history_started_thread_buffer.hpp"
#include "app/conversation/history_list/home_history_conversation.hpp"
#include "app/conversation/history_list/home_thread_collection_state.hpp"
#include "app/conversation/history_list/home_thread_management.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"
#include "foundation/concurrency/observer_list.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

class ConversationHistoryCatalog;
class ConversationHistoryListChange;
class ConversationHistoryListChanges;

// A search term without the white space and line breaks at its ends; an empty term is none.
std::optional<std::string> normalisedHistorySearchTerm(std::string_view searchTerm);

class HomeViewModel : public std::enable_shared_from_this<HomeViewModel> {
 public:
  static constexpr std::int64_t kRecentLimit = 6;
  static constexpr std::int64_t kHistoryPageSize = 50;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    std::shared_ptr<ConversationHistoryCatalog> conversationHistory;  // required
    // None when the runtime was not composed: nothing is observed.
    std::shared_ptr<ConversationHistoryListChanges> conversationHistoryListChanges;
    HomeThreadManagementService managementService;
    // None: a selected thread is shown by nobody (the status menu's own instance, tests of the lists).
    std::shared_ptr<HomeHistoryConversationFactory> conversations;
  };

  explicit HomeViewModel(Dependencies dependencies);
  ~HomeViewModel();
  HomeViewModel(const HomeViewModel&) = delete;
  HomeViewModel& operator=(const HomeViewModel&) = delete;

  // ---- Observed members ----
  const HomeThreadCollectionState& recentState() const { return recent_.state; }
  const std::vector<ConversationHistorySummary>& recentThreads() const { return recent_.threads; }
  const HomeThreadCollectionState& historyState() const { return history_.state; }
  const std::vector<ConversationHistorySummary>& historyThreads() const { return history_.threads; }
  bool historyHasMore() const { return history_.hasMore; }
  const std::optional<ThreadID>& selectedThreadID() const { return selectedThreadID_; }
  const std::shared_ptr<HomeHistoryConversation>& historyConversation() const { return historyConversation_; }
  bool isLoadingMoreHistory() const { return history_.isLoadingMore; }
  const std::map<std::string, HomeThreadManagementOperation>& pendingThreadOperations() const {
    return pendingThreadOperations_;
  }
  const std::optional<HomeThreadManagementFailure>& threadOperationFailure() const { return threadOperationFailure_; }
  // The views clear a failure they showed.
  void setThreadOperationFailure(std::optional<HomeThreadManagementFailure> failure);

  // The active history query: its normalised term (never empty) and archived filter.
  const std::optional<std::string>& activeHistorySearchTerm() const { return history_.activeSearchTerm; }
  bool activeHistoryArchived() const { return history_.activeArchived; }

  // Called on the main thread after every change of an observed member; the token removes it.
  std::uint64_t addObserver(std::function<void()> observer);
  void removeObserver(std::uint64_t token);

  // Runs `operation` to its end on the main thread, keeping the model alive meanwhile.
  void spawn(boost::asio::awaitable<void> operation, foundation::SpawnedTaskName name);

  // ---- Collections and paging ----
  // The recent list: 6 threads of every application, not archived, without a search term.
  boost::asio::awaitable<void> loadRecentThreads(bool preserveReadyState, bool forceReload);
  // After the runtime became ready: loads a recent list never loaded, or one that failed for a passing
  // runtime reason (channel unknown, cancelled wait, transport, runtime unavailable).
  boost::asio::awaitable<void> recoverRecentThreads(AgentRuntimeLaunchState launchState);
  // Starts (a new term or filter empties the list and clears the selection) or refreshes the history
  // query for the trimmed term; pages of 50.
  boost::asio::awaitable<void> loadHistoryPage(std::string searchTerm, bool archived, bool preserveReadyState,
                                               bool forceReload);
  boost::asio::awaitable<void> loadHistoryIfRuntimeReady(std::string searchTerm, bool archived,
                                                         AgentRuntimeLaunchState launchState);
  // The next page of the active query, when `searchTerm` and `archived` are that query's, no next page
  // loads and one remains.
  boost::asio::awaitable<void> loadMoreHistory(std::string searchTerm, bool archived);
  // Reloads, keeping what they show, the lists that were loaded (ready or failed).
  boost::asio::awaitable<void> refreshThreadCollections();
  boost::asio::awaitable<void> refreshHistoryIfLoaded();
  // Ends the history query: pending results are dropped, the shown conversation released, the list idle.
  void closeHistory();

  // ---- Thread-list changes ----
  boost::asio::awaitable<void> handleHistoryListChange(ConversationHistoryListChange change);
  // Follows the list changes, at most one observation per model; the model is held only while one
  // change is handled, so a model nobody keeps ends its observation.
  void startHistoryChangeObservation();
  void stopHistoryChangeObservation();
  bool isObservingHistoryChanges() const { return historyChangeObservationTask_.has_value(); }

  // ---- Selection and the shown conversation ----
  // Selects the thread (none: deselects), releasing the conversation shown before and showing a new one
  // for the thread; selecting the selected thread does nothing.
  void selectHistoryThread(std::optional<ThreadID> thread);
  // The selected thread's row: the first of `historyThreads` with its id, else of `recentThreads` (a thread
  // opened from a recent list), else none; none without a selection.
  const ConversationHistorySummary* selectedSummary() const;
  // New Task of the windows: a new conversation in a workspace of its own replaces the one shown
  // ("current-item-replaced") and nothing is selected until it adopts its thread. False when no item
  // could be made (nothing shows conversations); then nothing changed.
  bool showNewTaskConversation();

  // ---- Archive and restore ----
  // Checks the row against the list shown (an unarchived list; not active), then archives it. True when
  // it was archived; a failure stays in `threadOperationFailure`.
  boost::asio::awaitable<bool> archiveHistoryThread(ConversationHistorySummary summary, std::string searchText);
  // Checks the row against the archived list shown, then restores it.
  boost::asio::awaitable<bool> restoreHistoryThread(ConversationHistorySummary summary, std::string searchText);

 private:
  template <class T>
  void assign(T& member, T value);
  void notify();

  void upsertStarted(std::vector<ConversationHistorySummary>& list, const ConversationHistorySummary& summary,
                     std::optional<std::int64_t> limit);
  static bool removeThread(std::vector<ConversationHistorySummary>& list, const ThreadID& thread);
  void validateHistorySelection();
  void releaseHistoryConversation(const std::shared_ptr<HomeHistoryConversation>& item, const std::string& reason);
  void showHistoryConversation(std::shared_ptr<HomeHistoryConversation> item);
  CompanionConversationNewTaskRequestOutcome handleHistoryNewTaskRequest(const std::shared_ptr<HomeHistoryConversation>& item);
  void handleHistoryThreadAdoption(const std::shared_ptr<HomeHistoryConversation>& item, const ThreadID& thread);
  boost::asio::awaitable<bool> performThreadOperation(ThreadID thread, HomeThreadManagementOperation operation,
                                                      std::string searchText);
  void removePendingThreadOperation(const ThreadID& thread);
  static boost::asio::awaitable<void> observeHistoryChanges(std::weak_ptr<HomeViewModel> model,
                                                            std::weak_ptr<ConversationHistoryListChanges> changes);

  const boost::asio::any_io_executor mainExecutor_;
  const std::shared_ptr<ConversationHistoryCatalog> conversationHistory_;
  const std::shared_ptr<ConversationHistoryListChanges> conversationHistoryListChanges_;
  const HomeThreadManagementService managementService_;
  const std::shared_ptr<HomeHistoryConversationFactory> conversations_;

  // A record: the recent threads as last loaded, and the query that produced them.
  struct RecentListing {
    HomeThreadCollectionState state;
    std::vector<ConversationHistorySummary> threads;
    std::uint64_t queryGeneration = 0;
  };
  RecentListing recent_;
  // A record: the history list as last loaded: its threads, paging and the query that produced them.
  struct HistoryListing {
    HomeThreadCollectionState state;
    std::vector<ConversationHistorySummary> threads;
    bool hasMore = false;
    bool isLoadingMore = false;
    std::uint64_t queryGeneration = 0;
    std::optional<std::string> activeSearchTerm;
    bool activeArchived = false;
  };
  HistoryListing history_;
  std::optional<ThreadID> selectedThreadID_;
  std::shared_ptr<HomeHistoryConversation> historyConversation_;
  std::map<std::string, HomeThreadManagementOperation> pendingThreadOperations_;  // by thread id text
  std::optional<HomeThreadManagementFailure> threadOperationFailure_;

  std::optional<foundation::OwnedTask<void>> historyChangeObservationTask_;
  ConversationHistoryStartedThreadBuffer startedThreadBuffer_;

  foundation::ObserverList observers_;
};

}  // namespace wayfern
