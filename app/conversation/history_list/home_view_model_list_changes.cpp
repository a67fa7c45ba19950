// The home lists following the runtime's thread-list changes.
#include "app/conversation/history_list/home_view_model.hpp"

#include <algorithm>

#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"

namespace wayfern {

namespace {

// The list with the thread's rows changed by `change`; the order stays.
template <class Change>
std::vector<ConversationHistorySummary> withThreadChanged(std::vector<ConversationHistorySummary> list,
                                                          const ThreadID& thread, Change change) {
  for (auto& row : list) {
    if (row.id == thread) change(row);
  }
  return list;
}

}  // namespace

void HomeViewModel::upsertStarted(std::vector<ConversationHistorySummary>& list,
                                  const ConversationHistorySummary& summary, std::optional<std::int64_t> limit) {
  std::erase_if(list, [&](const auto& row) { return row.id == summary.id; });
  list.push_back(summary);
  std::stable_sort(list.begin(), list.end(), historyOrderedBefore);
  if (limit && static_cast<std::int64_t>(list.size()) > *limit) list.erase(list.begin() + *limit, list.end());
  notify();
}

bool HomeViewModel::removeThread(std::vector<ConversationHistorySummary>& list, const ThreadID& thread) {
  return std::erase_if(list, [&](const auto& row) { return row.id == thread; }) > 0;
}

boost::asio::awaitable<void> HomeViewModel::handleHistoryListChange(ConversationHistoryListChange change) {
  using Case = ConversationHistoryListChange::Case;
  const bool historyUnfiltered = !history_.activeArchived && !history_.activeSearchTerm;
  const auto removeFrom = [this](std::vector<ConversationHistorySummary>& list, const ThreadID& thread) {
    if (removeThread(list, thread)) notify();
  };
  const auto deselect = [this](const ThreadID& thread) {
    if (selectedThreadID_ == thread) selectHistoryThread(std::nullopt);
  };
  switch (change.kind()) {
    case Case::started: {
      const auto& summary = *change.startedSummary();
      startedThreadBuffer_.record(summary);
      if (recent_.state.kind != HomeThreadCollectionState::Case::idle) {
        upsertStarted(recent_.threads, summary, kRecentLimit);
        assign(recent_.state, HomeThreadCollectionState::ready());
      }
      if (history_.state.kind != HomeThreadCollectionState::Case::idle && historyUnfiltered) {
        upsertStarted(history_.threads, summary, std::nullopt);
        assign(history_.state, HomeThreadCollectionState::ready());
      }
      if (history_.activeSearchTerm && !history_.activeArchived) co_await refreshHistoryIfLoaded();
      co_return;
    }
    case Case::statusChanged: {
      const auto& thread = change.threadChange()->threadID;
      const auto status = *change.threadChange()->status;
      startedThreadBuffer_.updateStatus(status, thread);
      const auto setStatus = [&](ConversationHistorySummary& row) { row.status = status; };
      assign(recent_.threads, withThreadChanged(recent_.threads, thread, setStatus));
      assign(history_.threads, withThreadChanged(history_.threads, thread, setStatus));
      co_await refreshThreadCollections();
      co_return;
    }
    case Case::nameUpdated: {
      const auto& thread = change.threadChange()->threadID;
      const auto name = change.threadChange()->name;
      startedThreadBuffer_.updateName(name, thread);
      const auto setName = [&](ConversationHistorySummary& row) { row.name = name; };
      assign(recent_.threads, withThreadChanged(recent_.threads, thread, setName));
      assign(history_.threads, withThreadChanged(history_.threads, thread, setName));
      if (history_.activeSearchTerm) co_await refreshHistoryIfLoaded();
      co_return;
    }
    case Case::archived: {
      const auto& thread = change.threadChange()->threadID;
      startedThreadBuffer_.remove(thread);
      removeFrom(recent_.threads, thread);
      if (!history_.activeArchived) {
        removeFrom(history_.threads, thread);
        deselect(thread);
      }
      co_await refreshThreadCollections();
      co_return;
    }
    case Case::unarchived: {
      const auto& thread = change.threadChange()->threadID;
      if (history_.activeArchived) {
        removeFrom(history_.threads, thread);
        deselect(thread);
      }
      co_await refreshThreadCollections();
      co_return;
    }
    case Case::deleted: {
      const auto& thread = change.threadChange()->threadID;
      startedThreadBuffer_.remove(thread);
      removeFrom(recent_.threads, thread);
      removeFrom(history_.threads, thread);
      deselect(thread);
      co_await refreshThreadCollections();
      co_return;
    }
    case Case::synchronizationRequired:
      co_await refreshThreadCollections();
      co_return;
  }
}

void HomeViewModel::startHistoryChangeObservation() {
  if (historyChangeObservationTask_ || !conversationHistoryListChanges_) return;
  historyChangeObservationTask_.emplace(mainExecutor_,
                                        observeHistoryChanges(weak_from_this(), conversationHistoryListChanges_));
}

void HomeViewModel::stopHistoryChangeObservation() {
  if (!historyChangeObservationTask_) return;
  historyChangeObservationTask_->cancel();
  historyChangeObservationTask_.reset();
}

boost::asio::awaitable<void> HomeViewModel::observeHistoryChanges(std::weak_ptr<HomeViewModel> model,
                                                                  std::weak_ptr<ConversationHistoryListChanges> changes) {
  auto source = changes.lock();
  if (!source) co_return;
  const auto stream = co_await source->changes();
  // The stream is all it needs from now on: the services behind the source go with their owner, not
  // whenever this wait next wakes on the main context.
  source.reset();
  while (auto change = co_await stream->next()) {
    // Held only while this change is handled: a model nobody keeps is not kept alive by its observation.
    const auto held = model.lock();
    if (!held) co_return;
    co_await held->handleHistoryListChange(std::move(*change));
  }
}

}  // namespace wayfern
