#include "app/conversation/history_list/home_view_model.hpp"

#include <algorithm>

#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/text/white_space.hpp"

namespace wayfern {

namespace {

const ConversationHistoryQuery& recentQuery() {
  static const ConversationHistoryQuery query{ConversationHistoryScope::all(), std::nullopt, false};
  return query;
}

// A recent list that failed for one of these is loaded again once the runtime is ready.
bool isPassingRuntimeFailure(const HomeThreadCollectionState& state) {
  if (state.kind != HomeThreadCollectionState::Case::failed ||
      state.failure->kind() != ConversationHistoryCatalogFailure::Case::runtime) {
    return false;
  }
  using Bus = AgentRuntimeBusFailure::Case;
  switch (std::get<AgentRuntimeBusFailure>(state.failure->payload()).kind()) {
    case Bus::deliveryChannelUnknown:
    case Bus::localWaitCancelled:
    case Bus::transport:
    case Bus::runtimeUnavailable:
      return true;
    default:
      return false;
  }
}

bool isLoaded(const HomeThreadCollectionState& state) {
  return state.kind == HomeThreadCollectionState::Case::ready || state.kind == HomeThreadCollectionState::Case::failed;
}

}  // namespace

std::optional<std::string> normalisedHistorySearchTerm(std::string_view searchTerm) {
  const auto trimmed = foundation::text::trimmedWhiteSpace(searchTerm);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

HomeViewModel::HomeViewModel(Dependencies dependencies)
    : mainExecutor_(std::move(dependencies.mainExecutor)),
      conversationHistory_(std::move(dependencies.conversationHistory)),
      conversationHistoryListChanges_(std::move(dependencies.conversationHistoryListChanges)),
      managementService_(std::move(dependencies.managementService)),
      conversations_(std::move(dependencies.conversations)) {
  if (!conversationHistory_) foundation::contractViolation("HomeViewModel needs the history catalog");
}

HomeViewModel::~HomeViewModel() {
  if (historyConversation_) historyConversation_->release("home-history-closed");
}

template <class T>
void HomeViewModel::assign(T& member, T value) {
  observers_.assign(member, std::move(value));
}

void HomeViewModel::notify() { observers_.notify(); }

std::uint64_t HomeViewModel::addObserver(std::function<void()> observer) { return observers_.add(std::move(observer)); }

void HomeViewModel::removeObserver(std::uint64_t token) { observers_.remove(token); }

void HomeViewModel::setThreadOperationFailure(std::optional<HomeThreadManagementFailure> failure) {
  assign(threadOperationFailure_, std::move(failure));
}

void HomeViewModel::spawn(boost::asio::awaitable<void> operation, foundation::SpawnedTaskName name) {
  auto kept = [](std::shared_ptr<HomeViewModel> model, boost::asio::awaitable<void> body) -> boost::asio::awaitable<void> {
    co_await std::move(body);
    (void)model;
  };
  foundation::spawnTask(mainExecutor_, kept(shared_from_this(), std::move(operation)), name);
}

boost::asio::awaitable<void> HomeViewModel::loadRecentThreads(bool preserveReadyState, bool forceReload) {
  const auto generation = ++recentQueryGeneration_;
  const bool keeps = preserveReadyState && recentState_.kind == HomeThreadCollectionState::Case::ready;
  if (!keeps) assign(recentState_, HomeThreadCollectionState::loading());
  auto answer = co_await conversationHistory_->load(recentQuery(), kRecentLimit, forceReload);
  if (generation != recentQueryGeneration_) co_return;
  if (answer) {
    assign(recentThreads_,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), kRecentLimit, false, std::nullopt));
    assign(recentState_, HomeThreadCollectionState::ready());
    co_return;
  }
  // A list already shown stays through a failed reload.
  if (keeps || (recentState_.kind == HomeThreadCollectionState::Case::ready && !recentThreads_.empty())) co_return;
  assign(recentState_, HomeThreadCollectionState::failed(answer.error()));
}

boost::asio::awaitable<void> HomeViewModel::recoverRecentThreads(AgentRuntimeLaunchState launchState) {
  if (launchState.kind() != AgentRuntimeLaunchState::Case::ready) co_return;
  if (recentState_.kind == HomeThreadCollectionState::Case::idle || isPassingRuntimeFailure(recentState_)) {
    co_await loadRecentThreads(false, false);
  }
}

boost::asio::awaitable<void> HomeViewModel::loadHistoryPage(std::string searchTerm, bool archived,
                                                            bool preserveReadyState, bool forceReload) {
  const auto generation = ++historyQueryGeneration_;
  auto term = normalisedHistorySearchTerm(searchTerm);
  const bool sameQuery = term == activeHistorySearchTerm_ && archived == activeHistoryArchived_;
  if (!sameQuery) {
    assign(historyThreads_, {});
    assign(historyHasMore_, false);
    selectHistoryThread(std::nullopt);
  }
  activeHistorySearchTerm_ = term;
  activeHistoryArchived_ = archived;
  assign(isLoadingMoreHistory_, false);
  const bool keeps = sameQuery && preserveReadyState && historyState_.kind == HomeThreadCollectionState::Case::ready;
  if (!keeps) assign(historyState_, HomeThreadCollectionState::loading());
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  const ConversationHistoryQuery query{ConversationHistoryScope::all(), term, archived};
  auto answer = co_await conversationHistory_->load(query, kHistoryPageSize, forceReload);
  if (generation != historyQueryGeneration_) co_return;
  if (answer) {
    assign(historyThreads_,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), std::nullopt, archived, term));
    assign(historyHasMore_, answer->hasMore);
    assign(historyState_, HomeThreadCollectionState::ready());
    validateHistorySelection();
    co_return;
  }
  if (keeps || (historyState_.kind == HomeThreadCollectionState::Case::ready && !historyThreads_.empty())) co_return;
  assign(historyState_, HomeThreadCollectionState::failed(answer.error()));
}

boost::asio::awaitable<void> HomeViewModel::loadHistoryIfRuntimeReady(std::string searchTerm, bool archived,
                                                                      AgentRuntimeLaunchState launchState) {
  if (launchState.kind() != AgentRuntimeLaunchState::Case::ready) co_return;
  co_await loadHistoryPage(std::move(searchTerm), archived, false, false);
}

boost::asio::awaitable<void> HomeViewModel::loadMoreHistory(std::string searchTerm, bool archived) {
  const auto term = normalisedHistorySearchTerm(searchTerm);
  if (term != activeHistorySearchTerm_ || archived != activeHistoryArchived_) co_return;
  if (isLoadingMoreHistory_ || !historyHasMore_) co_return;
  const auto generation = historyQueryGeneration_;
  assign(isLoadingMoreHistory_, true);
  const ConversationHistoryQuery query{ConversationHistoryScope::all(), term, archived};
  auto answer = co_await conversationHistory_->loadMore(query, kHistoryPageSize);
  if (generation != historyQueryGeneration_) co_return;  // the flag belongs to the query that superseded this one
  if (answer) {
    assign(historyThreads_,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), std::nullopt, archived, term));
    assign(historyHasMore_, answer->hasMore);
    assign(historyState_, HomeThreadCollectionState::ready());
  } else {
    assign(historyState_, HomeThreadCollectionState::failed(answer.error()));
  }
  assign(isLoadingMoreHistory_, false);
}

boost::asio::awaitable<void> HomeViewModel::refreshThreadCollections() {
  if (isLoaded(recentState_)) co_await loadRecentThreads(true, true);
  co_await refreshHistoryIfLoaded();
}

boost::asio::awaitable<void> HomeViewModel::refreshHistoryIfLoaded() {
  if (!isLoaded(historyState_)) co_return;
  co_await loadHistoryPage(activeHistorySearchTerm_.value_or(""), activeHistoryArchived_, true, true);
}

void HomeViewModel::closeHistory() {
  ++historyQueryGeneration_;
  assign(isLoadingMoreHistory_, false);
  if (const auto item = historyConversation_) {
    releaseHistoryConversation(item, "home-history-closed");
    assign(historyConversation_, {});
  }
  assign(selectedThreadID_, {});
  assign(historyThreads_, {});
  assign(historyHasMore_, false);
  assign(historyState_, HomeThreadCollectionState::idle());
  activeHistorySearchTerm_.reset();
  activeHistoryArchived_ = false;
}

}  // namespace wayfern
