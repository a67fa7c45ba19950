#pragma once
// The history the conversation window lists: the threads loaded so far for the active search, the
// paging and loading state, and the selected thread. Loads go to the history catalog; their answers come
// back on the main context, where a result of a query that a newer one replaced is dropped. Selecting a
// thread hands it to the opener, which shows its conversation. Archiving a listed thread sends it to the
// runtime, at most one operation per thread, and shows its failure until a view clears it.
//
// Main context only (the GTK main loop); the catalog runs on its own strand.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog_failure.hpp"
#include "app/conversation/history_list/home_thread_management.hpp"
#include "app/runtime_composition/agent_runtime_launch_state.hpp"

namespace wayfern {

class ConversationHistoryCatalog;
struct ConversationHistorySnapshot;

class ConversationHistoryListModel : public std::enable_shared_from_this<ConversationHistoryListModel> {
 public:
  static constexpr std::int64_t kPageSize = 50;

  enum class State { idle, loading, ready, failed };
  using ThreadOpener = std::function<void(const ConversationHistorySummary&)>;

  // `executor` is where the loads and archives are started; `catalog` is required. Without `management`
  // every archive fails with runtimeUnavailable.
  ConversationHistoryListModel(boost::asio::any_io_executor executor, std::shared_ptr<ConversationHistoryCatalog> catalog,
                               HomeThreadManagementService management = {});

  const std::vector<ConversationHistorySummary>& threads() const { return threads_; }
  State state() const { return state_; }
  const std::optional<ConversationHistoryCatalogFailure>& failure() const { return failure_; }
  bool hasMore() const { return hasMore_; }
  bool isLoadingMore() const { return isLoadingMore_; }
  const std::optional<ThreadID>& selectedThreadID() const { return selectedThreadID_; }
  // The selected thread's row: as listed, else as it was when last seen (listed before a search hid it, or
  // chosen from the status menu's recent list); none while the thread was never seen.
  const ConversationHistorySummary* selectedSummary() const;
  // The trimmed term of the query the list shows; none for the unfiltered history.
  const std::optional<std::string>& activeSearchTerm() const { return activeTerm_; }
  bool isThreadOperationPending(const ThreadID& id) const { return pendingArchives_.contains(id.rawValue()); }
  const std::optional<HomeThreadManagementFailure>& threadOperationFailure() const { return threadOperationFailure_; }

  // Loads the first page for the trimmed term, only while the runtime is ready.
  void refreshHistory(std::string_view searchTerm, const AgentRuntimeLaunchState& launchState);
  // A new query: the loading state, then the first page for the trimmed term, replacing the list.
  void loadHistoryPage(std::string_view searchTerm);
  // The next page of the active query, when the term is that query's, no page loads and one remains.
  void loadMoreHistory(std::string_view searchTerm);
  // Selects the thread and opens it; selecting the selected thread does nothing.
  void selectHistoryThread(const ThreadID& id);
  // Selects a thread chosen elsewhere (the status menu's recent list) and opens it, listed or not.
  void openHistoryThread(const ConversationHistorySummary& summary);
  // The open new conversation made its thread: selected, and left to the conversation already showing it.
  void selectStartedThread(const ThreadID& id);
  // A new conversation is shown in place of the selected thread's: nothing is selected.
  void deselectHistoryThread();
  // Drops pending loads and clears the list, the selection and the loading state.
  void closeHistory();
  // Checks the row against the list shown, then archives it: on success the row goes, a selected
  // thread is deselected and the first page for `searchTerm` is loaded again. `done` learns whether
  // the thread was archived.
  void archiveHistoryThread(const ConversationHistorySummary& summary, std::string_view searchTerm,
                            std::function<void(bool)> done = {});
  // The views clear the failure once it was shown.
  void clearThreadOperationFailure();

  // Called on the main context after every change.
  void addObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }
  void setThreadOpener(ThreadOpener opener) { opener_ = std::move(opener); }

 private:
  using Answer = std::expected<ConversationHistorySnapshot, ConversationHistoryCatalogFailure>;
  void start(bool more);
  void receive(std::uint64_t generation, bool more, const Answer& answer);
  void notify();
  void select(const ThreadID& id);
  void archived(const std::string& threadID, const std::string& searchTerm,
                const std::expected<void, HomeThreadManagementFailure>& outcome, const std::function<void(bool)>& done);

  boost::asio::any_io_executor executor_;
  std::shared_ptr<ConversationHistoryCatalog> catalog_;
  std::vector<ConversationHistorySummary> threads_;
  State state_ = State::idle;
  std::optional<ConversationHistoryCatalogFailure> failure_;
  bool hasMore_ = false;
  bool isLoadingMore_ = false;
  std::optional<ThreadID> selectedThreadID_;
  std::optional<ConversationHistorySummary> lastSeenSelection_;  // the selected thread's row when last seen
  std::optional<std::string> activeTerm_;  // trimmed; none for the unfiltered history
  std::uint64_t generation_ = 0;
  std::vector<std::function<void()>> observers_;
  HomeThreadManagementService management_;
  std::set<std::string> pendingArchives_;
  std::optional<HomeThreadManagementFailure> threadOperationFailure_;
  ThreadOpener opener_;
};

}  // namespace wayfern
