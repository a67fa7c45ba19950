#include "app/conversation/window/history/conversation_history_list_model.hpp"

#include <boost/asio/co_spawn.hpp>

#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

ConversationHistoryListModel::ConversationHistoryListModel(boost::asio::any_io_executor executor,
                                                           std::shared_ptr<ConversationHistoryCatalog> catalog,
                                                           HomeThreadManagementService management)
    : executor_(std::move(executor)), catalog_(std::move(catalog)), management_(std::move(management)) {
  if (!catalog_) foundation::contractViolation("ConversationHistoryListModel needs a history catalog");
}

const ConversationHistorySummary* ConversationHistoryListModel::selectedSummary() const {
  if (!selectedThreadID_) return nullptr;
  for (const auto& summary : threads_) {
    if (summary.id == *selectedThreadID_) return &summary;
  }
  return lastSeenSelection_ ? &*lastSeenSelection_ : nullptr;
}

void ConversationHistoryListModel::select(const ThreadID& id) {
  selectedThreadID_ = id;
  lastSeenSelection_.reset();
  if (const auto* listed = selectedSummary()) lastSeenSelection_ = *listed;
}

void ConversationHistoryListModel::refreshHistory(std::string_view searchTerm,
                                                  const AgentRuntimeLaunchState& launchState) {
  if (launchState.kind() == AgentRuntimeLaunchState::Case::ready) loadHistoryPage(searchTerm);
}

void ConversationHistoryListModel::loadHistoryPage(std::string_view searchTerm) {
  ++generation_;
  activeTerm_ = normalisedHistorySearchTerm(searchTerm);
  state_ = State::loading;
  failure_.reset();
  isLoadingMore_ = false;
  notify();
  start(false);
}

void ConversationHistoryListModel::loadMoreHistory(std::string_view searchTerm) {
  if (normalisedHistorySearchTerm(searchTerm) != activeTerm_ || state_ == State::loading || isLoadingMore_ || !hasMore_) return;
  isLoadingMore_ = true;
  notify();
  start(true);
}

void ConversationHistoryListModel::start(bool more) {
  const ConversationHistoryQuery query{ConversationHistoryScope::all(), activeTerm_, false};
  const auto generation = generation_;
  auto operation = more ? catalog_->loadMore(query, kPageSize) : catalog_->load(query, kPageSize, false);
  boost::asio::co_spawn(
      executor_, std::move(operation),
      [weak = weak_from_this(), generation, more](std::exception_ptr error, ConversationHistoryCatalog::Answer answer) {
        if (error) answer = std::unexpected(ConversationHistoryCatalogFailure::queryNotLoaded());
        platform::runOnMainContext([weak, generation, more, answer = std::move(answer)] {
          if (const auto self = weak.lock()) self->receive(generation, more, answer);
        });
      });
}

void ConversationHistoryListModel::receive(std::uint64_t generation, bool more, const Answer& answer) {
  if (generation != generation_) return;  // a newer query replaced this one
  if (more) isLoadingMore_ = false;
  if (answer) {
    threads_ = answer->threads;
    if (selectedThreadID_) {
      for (const auto& summary : threads_) {
        if (summary.id == *selectedThreadID_) lastSeenSelection_ = summary;
      }
    }
    hasMore_ = answer->hasMore;
    state_ = State::ready;
    failure_.reset();
  } else {
    if (!more) threads_.clear();
    state_ = State::failed;
    failure_ = answer.error();
  }
  notify();
}

void ConversationHistoryListModel::selectHistoryThread(const ThreadID& id) {
  if (selectedThreadID_ == id) return;
  select(id);
  notify();
  if (!opener_) return;
  for (const auto& summary : threads_) {
    if (summary.id == id) return opener_(summary);
  }
}

void ConversationHistoryListModel::openHistoryThread(const ConversationHistorySummary& summary) {
  if (selectedThreadID_ == summary.id) return;
  select(summary.id);
  if (!lastSeenSelection_) lastSeenSelection_ = summary;
  notify();
  if (opener_) opener_(summary);
}

void ConversationHistoryListModel::selectStartedThread(const ThreadID& id) {
  if (selectedThreadID_ == id) return;
  select(id);
  notify();
}

void ConversationHistoryListModel::deselectHistoryThread() {
  if (!selectedThreadID_) return;
  selectedThreadID_.reset();
  lastSeenSelection_.reset();
  notify();
}

void ConversationHistoryListModel::closeHistory() {
  ++generation_;
  threads_.clear();
  state_ = State::idle;
  failure_.reset();
  hasMore_ = false;
  isLoadingMore_ = false;
  selectedThreadID_.reset();
  lastSeenSelection_.reset();
  activeTerm_.reset();
  notify();
}

void ConversationHistoryListModel::archiveHistoryThread(const ConversationHistorySummary& summary,
                                                        std::string_view searchTerm, std::function<void(bool)> done) {
  const auto listed = std::ranges::any_of(threads_, [&](const auto& row) { return row.id == summary.id; });
  std::optional<HomeThreadManagementFailure> refused;
  if (!listed) {
    refused = HomeThreadManagementFailure::selectionStale();
  } else if (summary.status.kind() == ConversationHistoryThreadStatus::Case::active) {
    refused = HomeThreadManagementFailure::activeThreadCannotBeArchived();
  }
  if (refused) {
    threadOperationFailure_ = std::move(refused);
    notify();
    if (done) done(false);
    return;
  }
  const auto threadID = summary.id.rawValue();
  if (!pendingArchives_.insert(threadID).second) {
    if (done) done(false);
    return;
  }
  threadOperationFailure_.reset();
  notify();
  boost::asio::co_spawn(
      executor_, management_.perform(HomeThreadManagementOperation::archive, summary.id),
      [weak = weak_from_this(), threadID, term = std::string(searchTerm), done = std::move(done)](
          std::exception_ptr error, std::expected<void, HomeThreadManagementFailure> outcome) mutable {
        if (error) {
          outcome = std::unexpected(HomeThreadManagementFailure::runtime(
              HomeThreadManagementOperation::archive,
              AgentRuntimeBusFailure::unexpectedRequestFailure(AgentRuntimeMethod::threadArchive, true)));
        }
        platform::runOnMainContext([weak, threadID, term, done, outcome = std::move(outcome)] {
          if (const auto self = weak.lock()) self->archived(threadID, term, outcome, done);
        });
      });
}

void ConversationHistoryListModel::archived(const std::string& threadID, const std::string& searchTerm,
                                            const std::expected<void, HomeThreadManagementFailure>& outcome,
                                            const std::function<void(bool)>& done) {
  const std::string operation(rawValue(CorvaneTalvoTelemetryOperation::threadArchive));
  if (outcome) {
    logTelemetryEvent(operation + "_succeeded", {{"surface", "conversation"}});
    if (selectedThreadID_ && selectedThreadID_->rawValue() == threadID) {
      selectedThreadID_.reset();
      lastSeenSelection_.reset();
    }
    std::erase_if(threads_, [&](const auto& row) { return row.id.rawValue() == threadID; });
    // The row is gone, so a second archive of it is refused as stale while the list loads again.
    pendingArchives_.erase(threadID);
    loadHistoryPage(searchTerm);
  } else {
    const auto code = outcome.error().code();
    const auto outcomeName = outcome.error().requestMayHaveExecuted() ? "_outcome_unknown" : "_failed";
    logTelemetryEvent(operation + outcomeName,
                      {{"surface", "conversation"},
                       {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code)))},
                       {"failure_code", code}});
    threadOperationFailure_ = outcome.error();
    pendingArchives_.erase(threadID);
    notify();
  }
  if (done) done(outcome.has_value());
}

void ConversationHistoryListModel::clearThreadOperationFailure() {
  if (!threadOperationFailure_) return;
  threadOperationFailure_.reset();
  notify();
}

void ConversationHistoryListModel::notify() {
  // An observer may add observers: walk by index.
  for (std::size_t index = 0; index < observers_.size(); ++index) observers_[index]();
}

}  // namespace wayfern
