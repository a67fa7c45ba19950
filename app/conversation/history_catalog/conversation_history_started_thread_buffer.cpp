#include "app/conversation/history_catalog/conversation_history_started_thread_buffer.hpp"

#include <algorithm>

namespace wayfern {

void ConversationHistoryStartedThreadBuffer::record(ConversationHistorySummary summary) {
  const ThreadID thread = summary.id;
  summaries_.insert_or_assign(thread, std::move(summary));
}

void ConversationHistoryStartedThreadBuffer::remove(const ThreadID& thread) { summaries_.erase(thread); }

void ConversationHistoryStartedThreadBuffer::updateName(std::optional<std::string> name, const ThreadID& thread) {
  if (const auto found = summaries_.find(thread); found != summaries_.end()) found->second.name = std::move(name);
}

void ConversationHistoryStartedThreadBuffer::updateStatus(ConversationHistoryThreadStatus status, const ThreadID& thread) {
  if (const auto found = summaries_.find(thread); found != summaries_.end()) found->second.status = std::move(status);
}

template <class Takes>
std::vector<ConversationHistorySummary> ConversationHistoryStartedThreadBuffer::merge(
    std::vector<ConversationHistorySummary> page, std::optional<std::int64_t> limit, Takes takes) {
  // Loaded threads leave the buffer even when none of the buffered ones join this list.
  for (const auto& row : page) summaries_.erase(row.id);
  for (const auto& [thread, summary] : summaries_) {
    if (takes(summary)) page.push_back(summary);
  }
  std::stable_sort(page.begin(), page.end(), historyOrderedBefore);
  if (limit && static_cast<std::int64_t>(page.size()) > *limit) {
    page.erase(page.begin() + std::max<std::int64_t>(*limit, 0), page.end());
  }
  return page;
}

std::vector<ConversationHistorySummary> ConversationHistoryStartedThreadBuffer::mergeApplicationPage(
    std::vector<ConversationHistorySummary> page, std::optional<std::int64_t> limit,
    const ConversationHistoryApplicationIdentifier& application) {
  return merge(std::move(page), limit, [&application](const ConversationHistorySummary& summary) {
    const auto* identified = summary.targetApplicationResolution.application();
    return identified && *identified == application;
  });
}

std::vector<ConversationHistorySummary> ConversationHistoryStartedThreadBuffer::mergeAllApplicationsPage(
    std::vector<ConversationHistorySummary> page, std::optional<std::int64_t> limit, bool archived,
    const std::optional<std::string>& searchTerm) {
  const bool takesBuffered = !archived && !searchTerm;
  return merge(std::move(page), limit, [takesBuffered](const ConversationHistorySummary&) { return takesBuffered; });
}

}  // namespace wayfern
