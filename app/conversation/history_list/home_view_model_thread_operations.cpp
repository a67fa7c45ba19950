// Archive from the unarchived history and restore from the archived one.
#include "app/conversation/history_list/home_view_model.hpp"

#include <algorithm>

#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_failure_category.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_telemetry_vocabulary.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"

namespace wayfern {

namespace {

bool historyListsThread(const std::vector<ConversationHistorySummary>& list, const ThreadID& thread) {
  return std::ranges::any_of(list, [&](const auto& row) { return row.id == thread; });
}

// The analytics names and surface of an operation.
struct ThreadOperationEvents {
  std::string operationName;
  std::string surface;
};

ThreadOperationEvents eventsOf(HomeThreadManagementOperation operation) {
  if (operation == HomeThreadManagementOperation::archive) {
    return {std::string(rawValue(CorvaneTalvoTelemetryOperation::threadArchive)), "conversation"};
  }
  return {std::string(rawValue(CorvaneTalvoTelemetryOperation::threadRestore)), "settings"};
}

}  // namespace

boost::asio::awaitable<bool> HomeViewModel::archiveHistoryThread(ConversationHistorySummary summary,
                                                                 std::string searchText) {
  std::optional<HomeThreadManagementFailure> refused;
  if (!historyListsThread(history_.threads, summary.id) || history_.activeArchived) {
    refused = HomeThreadManagementFailure::selectionStale();
  } else if (summary.status.kind() == ConversationHistoryThreadStatus::Case::active) {
    refused = HomeThreadManagementFailure::activeThreadCannotBeArchived();
  }
  if (refused) {
    assign(threadOperationFailure_, std::move(refused));
    co_return false;
  }
  co_return co_await performThreadOperation(summary.id, HomeThreadManagementOperation::archive, std::move(searchText));
}

boost::asio::awaitable<bool> HomeViewModel::restoreHistoryThread(ConversationHistorySummary summary,
                                                                 std::string searchText) {
  if (!historyListsThread(history_.threads, summary.id) || !history_.activeArchived) {
    assign(threadOperationFailure_, std::optional(HomeThreadManagementFailure::selectionStale()));
    co_return false;
  }
  co_return co_await performThreadOperation(summary.id, HomeThreadManagementOperation::unarchive, std::move(searchText));
}

boost::asio::awaitable<bool> HomeViewModel::performThreadOperation(ThreadID thread,
                                                                   HomeThreadManagementOperation operation,
                                                                   std::string searchText) {
  if (pendingThreadOperations_.contains(thread.rawValue())) co_return false;
  pendingThreadOperations_.emplace(thread.rawValue(), operation);
  notify();
  assign(threadOperationFailure_, {});
  const auto events = eventsOf(operation);
  auto outcome = co_await managementService_.perform(operation, thread);
  if (!outcome) {
    const auto code = outcome.error().code();
    const auto suffix = outcome.error().requestMayHaveExecuted() ? "_outcome_unknown" : "_failed";
    logTelemetryEvent(events.operationName + suffix,
                      {{"surface", events.surface},
                       {"failure_category", std::string(telemetryFailureCategoryValue(classifyTelemetryFailure(code)))},
                       {"failure_code", code}});
    assign(threadOperationFailure_, std::optional(std::move(outcome).error()));
    removePendingThreadOperation(thread);
    co_return false;
  }
  logTelemetryEvent(events.operationName + "_succeeded", {{"surface", events.surface}});
  if (selectedThreadID_ == thread) selectHistoryThread(std::nullopt);
  if (removeThread(history_.threads, thread)) notify();
  // The pending entry stays through the reloads, so the same thread is refused until they end.
  co_await loadHistoryPage(std::move(searchText), history_.activeArchived, false, false);
  co_await loadRecentThreads(false, false);
  removePendingThreadOperation(thread);
  co_return true;
}

void HomeViewModel::removePendingThreadOperation(const ThreadID& thread) {
  if (pendingThreadOperations_.erase(thread.rawValue()) > 0) notify();
}

}  // namespace wayfern
