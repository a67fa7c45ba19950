#include "app/companion/header/companion_header_model.hpp"

#include <algorithm>

#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

ConversationHistoryCatalogFailure catalogMissing() {
  return ConversationHistoryCatalogFailure::runtimeUnavailable("the agent runtime's history catalog is not composed");
}

}  // namespace

CompanionHeaderModel::CompanionHeaderModel(Inputs inputs)
    : inputs_(std::move(inputs)),
      historyQuery_{ConversationHistoryScope::of(inputs_.applicationIdentifier), std::nullopt, false} {}

template <class T>
void CompanionHeaderModel::assign(T& member, T value, Property property) {
  if (member == value) return;
  member = std::move(value);
  notify(property);
}

void CompanionHeaderModel::notify(Property property) {
  // A copy: an observer may add another.
  const auto observers = observers_;
  for (const auto& observer : observers) observer(property);
}

void CompanionHeaderModel::spawn(boost::asio::awaitable<void> operation) {
  auto kept = [](std::shared_ptr<CompanionHeaderModel> model,
                 boost::asio::awaitable<void> body) -> boost::asio::awaitable<void> {
    co_await std::move(body);
    (void)model;
  };
  foundation::spawnTask(inputs_.mainExecutor, kept(shared_from_this(), std::move(operation)),
                        "companion header history");
}

void CompanionHeaderModel::presentHistory() {
  if (isHistoryPresented_) return;
  assign(isHistoryPresented_, true, Property::historyPresented);
  if (!historyChangeObservationTask_) startHistoryChangeObservation();
  if (historyRefreshRunning_) return;
  historyRefreshRunning_ = true;
  auto refresh = [](std::weak_ptr<CompanionHeaderModel> weak) -> boost::asio::awaitable<void> {
    const auto model = weak.lock();
    if (!model) co_return;
    co_await model->refreshHistory();
    model->historyRefreshRunning_ = false;
  };
  foundation::spawnTask(inputs_.mainExecutor, refresh(weak_from_this()), "companion header history refresh");
}

void CompanionHeaderModel::dismissHistory(bool restoringFocus) {
  if (!isHistoryPresented_) return;
  assign(isHistoryPresented_, false, Property::historyPresented);
  if (historyChangeObservationTask_) {
    historyChangeObservationTask_->cancel();
    historyChangeObservationTask_.reset();
  }
  if (!restoringFocus) return;
  ++historyFocusRequestGeneration_;
  notify(Property::historyFocusRequestGeneration);
}

boost::asio::awaitable<void> CompanionHeaderModel::refreshHistory() {
  if (inputs_.historyCatalog) {
    const auto cached = co_await inputs_.historyCatalog->snapshot(historyQuery_);
    if (cached) {
      // A sheet opened again shows the last known list at once.
      applyHistorySnapshot(*cached);
      assign(historyState_,
             cached->failure ? CompanionHeaderHistoryState::failed(*cached->failure)
                             : CompanionHeaderHistoryState::ready(),
             Property::historyState);
    }
  }
  co_await reloadHistory(false, false);
}

boost::asio::awaitable<void> CompanionHeaderModel::reloadHistory(bool keepingReadyState, bool supersedingInFlight) {
  using Case = CompanionHeaderHistoryState::Case;
  if (historyState_.kind() == Case::loading) co_return;
  const bool quiet = keepingReadyState && historyState_.kind() == Case::ready;
  if (!quiet) assign(historyState_, CompanionHeaderHistoryState::loading(), Property::historyState);
  if (!inputs_.historyCatalog) {
    if (!quiet) assign(historyState_, CompanionHeaderHistoryState::failed(catalogMissing()), Property::historyState);
    co_return;
  }
  const auto answer = co_await inputs_.historyCatalog->load(historyQuery_, kHistoryPageSize, supersedingInFlight);
  if (answer) {
    applyHistorySnapshot(*answer);
    assign(historyState_, CompanionHeaderHistoryState::ready(), Property::historyState);
  } else if (!quiet) {
    assign(historyState_, CompanionHeaderHistoryState::failed(answer.error()), Property::historyState);
  }
}

boost::asio::awaitable<void> CompanionHeaderModel::loadMoreHistory() {
  if (!historyHasMore_ || isLoadingMoreHistory_ || historyState_.kind() == CompanionHeaderHistoryState::Case::loading) {
    co_return;
  }
  assign(isLoadingMoreHistory_, true, Property::isLoadingMoreHistory);
  if (!inputs_.historyCatalog) {
    assign(historyState_, CompanionHeaderHistoryState::failed(catalogMissing()), Property::historyState);
  } else {
    const auto answer = co_await inputs_.historyCatalog->loadMore(historyQuery_, kHistoryPageSize);
    if (answer) {
      applyHistorySnapshot(*answer);
      assign(historyState_, CompanionHeaderHistoryState::ready(), Property::historyState);
    } else {
      assign(historyState_, CompanionHeaderHistoryState::failed(answer.error()), Property::historyState);
    }
  }
  assign(isLoadingMoreHistory_, false, Property::isLoadingMoreHistory);
}

void CompanionHeaderModel::applyHistorySnapshot(const ConversationHistorySnapshot& snapshot) {
  // A snapshot holds every thread of the pages loaded so far: cutting it to one page would hide what
  // "load more" brought. The first page stays a page.
  historyListBound_ = std::max<std::int64_t>(kHistoryPageSize, static_cast<std::int64_t>(snapshot.threads.size()));
  const auto merged =
      startedThreadBuffer_.mergeApplicationPage(snapshot.threads, historyListBound_, inputs_.applicationIdentifier);
  std::vector<CompanionHeaderHistoryEntry> entries;
  entries.reserve(merged.size());
  for (const auto& summary : merged) entries.push_back(historyEntryOf(summary));
  assign(historyEntries_, std::move(entries), Property::historyEntries);
  assign(historyHasMore_, snapshot.hasMore, Property::historyHasMore);
}

}  // namespace wayfern
