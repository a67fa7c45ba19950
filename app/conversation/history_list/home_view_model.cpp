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
  const auto generation = ++recent_.queryGeneration;
  const bool keeps = preserveReadyState && recent_.state.kind == HomeThreadCollectionState::Case::ready;
  if (!keeps) assign(recent_.state, HomeThreadCollectionState::loading());
  auto answer = co_await conversationHistory_->load(recentQuery(), kRecentLimit, forceReload);
  if (generation != recent_.queryGeneration) co_return;
  if (answer) {
    assign(recent_.threads,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), kRecentLimit, false, std::nullopt));
    assign(recent_.state, HomeThreadCollectionState::ready());
    co_return;
  }
  // A list already shown stays through a failed reload.
  if (keeps || (recent_.state.kind == HomeThreadCollectionState::Case::ready && !recent_.threads.empty())) co_return;
  assign(recent_.state, HomeThreadCollectionState::failed(answer.error()));
}

boost::asio::awaitable<void> HomeViewModel::recoverRecentThreads(AgentRuntimeLaunchState launchState) {
  if (launchState.kind() != AgentRuntimeLaunchState::Case::ready) co_return;
  if (recent_.state.kind == HomeThreadCollectionState::Case::idle || isPassingRuntimeFailure(recent_.state)) {
    co_await loadRecentThreads(false, false);
  }
}

boost::asio::awaitable<void> HomeViewModel::loadHistoryPage(std::string searchTerm, bool archived,
                                                            bool preserveReadyState, bool forceReload) {
  const auto generation = ++history_.queryGeneration;
  auto term = normalisedHistorySearchTerm(searchTerm);
  const bool sameQuery = term == history_.activeSearchTerm && archived == history_.activeArchived;
  if (!sameQuery) {
    assign(history_.threads, {});
    assign(history_.hasMore, false);
    selectHistoryThread(std::nullopt);
  }
  history_.activeSearchTerm = term;
  history_.activeArchived = archived;
  assign(history_.isLoadingMore, false);
  const bool keeps = sameQuery && preserveReadyState && history_.state.kind == HomeThreadCollectionState::Case::ready;
  if (!keeps) assign(history_.state, HomeThreadCollectionState::loading());
  // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
  const ConversationHistoryQuery query{ConversationHistoryScope::all(), term, archived};
  auto answer = co_await conversationHistory_->load(query, kHistoryPageSize, forceReload);
  if (generation != history_.queryGeneration) co_return;
  if (answer) {
    assign(history_.threads,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), std::nullopt, archived, term));
    assign(history_.hasMore, answer->hasMore);
    assign(history_.state, HomeThreadCollectionState::ready());
    validateHistorySelection();
    co_return;
  }
  if (keeps || (history_.state.kind == HomeThreadCollectionState::Case::ready && !history_.threads.empty())) co_return;
  assign(history_.state, HomeThreadCollectionState::failed(answer.error()));
}

boost::asio::awaitable<void> HomeViewModel::loadHistoryIfRuntimeReady(std::string searchTerm, bool archived,
                                                                      AgentRuntimeLaunchState launchState) {
  if (launchState.kind() != AgentRuntimeLaunchState::Case::ready) co_return;
  co_await loadHistoryPage(std::move(searchTerm), archived, false, false);
}

boost::asio::awaitable<void> HomeViewModel::loadMoreHistory(std::string searchTerm, bool archived) {
  const auto term = normalisedHistorySearchTerm(searchTerm);
  if (term != history_.activeSearchTerm || archived != history_.activeArchived) co_return;
  if (history_.isLoadingMore || !history_.hasMore) co_return;
  const auto generation = history_.queryGeneration;
  assign(history_.isLoadingMore, true);
  const ConversationHistoryQuery query{ConversationHistoryScope::all(), term, archived};
  auto answer = co_await conversationHistory_->loadMore(query, kHistoryPageSize);
  if (generation != history_.queryGeneration) co_return;  // the flag belongs to the query that superseded this one
  if (answer) {
    assign(history_.threads,
           startedThreadBuffer_.mergeAllApplicationsPage(std::move(answer->threads), std::nullopt, archived, term));
    assign(history_.hasMore, answer->hasMore);
    assign(history_.state, HomeThreadCollectionState::ready());
  } else {
    assign(history_.state, HomeThreadCollectionState::failed(answer.error()));
  }
  assign(history_.isLoadingMore, false);
}

boost::asio::awaitable<void> HomeViewModel::refreshThreadCollections() {
  if (isLoaded(recent_.state)) co_await loadRecentThreads(true, true);
  co_await refreshHistoryIfLoaded();
}

boost::asio::awaitable<void> HomeViewModel::refreshHistoryIfLoaded() {
  if (!isLoaded(history_.state)) co_return;
  co_await loadHistoryPage(history_.activeSearchTerm.value_or(""), history_.activeArchived, true, true);
}

void HomeViewModel::closeHistory() {
  ++history_.queryGeneration;
  assign(history_.isLoadingMore, false);
  if (const auto item = historyConversation_) {
    releaseHistoryConversation(item, "home-history-closed");
    assign(historyConversation_, {});
  }
  assign(selectedThreadID_, {});
  assign(history_.threads, {});
  assign(history_.hasMore, false);
  assign(history_.state, HomeThreadCollectionState::idle());
  history_.activeSearchTerm.reset();
  history_.activeArchived = false;
}

}  // namespace wayfern
