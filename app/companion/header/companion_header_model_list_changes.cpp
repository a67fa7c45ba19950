// The shown history following the runtime's thread-list changes.
#include <algorithm>

#include "app/companion/header/companion_header_model.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"

namespace wayfern {

void CompanionHeaderModel::startHistoryChangeObservation() {
  if (!inputs_.historyListChanges) return;
  historyChangeObservationTask_.emplace(inputs_.mainExecutor,
                                        observeHistoryChanges(weak_from_this(), inputs_.historyListChanges));
}

boost::asio::awaitable<void> CompanionHeaderModel::observeHistoryChanges(
    std::weak_ptr<CompanionHeaderModel> model, std::shared_ptr<ConversationHistoryListChanges> changes) {
  // The service's stream keeps the 64 newest changes not yet taken; dropping it ends the registration.
  const auto stream = co_await changes->changes();
  changes.reset();
  while (auto change = co_await stream->next()) {
    // Held while one change is handled, not in between: the model owns this task, so holding it
    // throughout would keep a companion's model alive after the companion went.
    const auto held = model.lock();
    if (!held) co_return;
    co_await held->handleHistoryListChange(std::move(*change));
  }
}

boost::asio::awaitable<void> CompanionHeaderModel::handleHistoryListChange(ConversationHistoryListChange change) {
  using Case = ConversationHistoryListChange::Case;
  if (!isHistoryPresented_) co_return;
  const auto thread = change.threadID();
  const bool relevant =
      change.kind() == Case::synchronizationRequired ||
      change.applicationIdentifier() == inputs_.applicationIdentifier ||
      (thread && std::ranges::any_of(historyEntries_, [&](const auto& entry) { return entry.id == *thread; }));
  if (!relevant) co_return;
  switch (change.kind()) {
    case Case::started: {
      const auto& summary = *change.startedSummary();
      startedThreadBuffer_.record(summary);
      insertStartedThread(summary);
      co_return;
    }
    case Case::statusChanged:
      startedThreadBuffer_.updateStatus(*change.threadChange()->status, *thread);
      break;
    case Case::nameUpdated: {
      const auto& name = change.threadChange()->name;
      startedThreadBuffer_.updateName(name, *thread);
      if (name && !name->empty()) {
        auto entries = historyEntries_;
        for (auto& entry : entries) {
          if (entry.id == *thread) entry.title = name;
        }
        assign(historyEntries_, std::move(entries), Property::historyEntries);
        co_return;
      }
      break;
    }
    case Case::archived:
    case Case::deleted:
      startedThreadBuffer_.remove(*thread);
      removeEntries(*thread);
      break;
    case Case::unarchived:
    case Case::synchronizationRequired:
      break;
  }
  co_await reloadAfterChange();
}

boost::asio::awaitable<void> CompanionHeaderModel::reloadAfterChange() {
  // While a load runs, it brings the change.
  if (historyState_.kind() == CompanionHeaderHistoryState::Case::loading) co_return;
  co_await reloadHistory(true, true);
}

void CompanionHeaderModel::removeEntries(const ThreadID& thread) {
  if (std::erase_if(historyEntries_, [&](const auto& entry) { return entry.id == thread; }) > 0) {
    notify(Property::historyEntries);
  }
}

void CompanionHeaderModel::insertStartedThread(const ConversationHistorySummary& summary) {
  const auto* application = summary.targetApplicationResolution.application();
  if (application == nullptr || *application != inputs_.applicationIdentifier) return;
  removeEntries(summary.id);
  historyEntries_.push_back(historyEntryOf(summary));
  std::stable_sort(historyEntries_.begin(), historyEntries_.end(), companionHistoryEntryOrderedBefore);
  notify(Property::historyEntries);
  if (static_cast<std::int64_t>(historyEntries_.size()) > historyListBound_) {
    historyEntries_.erase(historyEntries_.begin() + historyListBound_, historyEntries_.end());
    notify(Property::historyEntries);
  }
}

}  // namespace wayfern
