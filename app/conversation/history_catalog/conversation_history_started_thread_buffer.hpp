#pragma once
// Threads reported as started that no loaded history list has contained yet, kept by a history view so
// they show until a loaded page brings the runtime's own copy. Changed only on its owner's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"

namespace wayfern {

class ConversationHistoryStartedThreadBuffer {
 public:
  // Stores the summary under its thread, replacing an older one.
  void record(ConversationHistorySummary summary);
  void remove(const ThreadID& thread);
  // Changes a buffered thread's name (absent clears it) or status; nothing for other threads.
  void updateName(std::optional<std::string> name, const ThreadID& thread);
  void updateStatus(ConversationHistoryThreadStatus status, const ThreadID& thread);

  // The page followed by the buffered threads of that application, in history order, cut to `limit`.
  std::vector<ConversationHistorySummary> mergeApplicationPage(std::vector<ConversationHistorySummary> page,
                                                               std::optional<std::int64_t> limit,
                                                               const ConversationHistoryApplicationIdentifier& application);
  // The page followed by every buffered thread, none for an archived list or a search.
  std::vector<ConversationHistorySummary> mergeAllApplicationsPage(std::vector<ConversationHistorySummary> page,
                                                                   std::optional<std::int64_t> limit, bool archived,
                                                                   const std::optional<std::string>& searchTerm);

  const std::unordered_map<ThreadID, ConversationHistorySummary>& summaries() const { return summaries_; }

 private:
  template <class Takes>
  std::vector<ConversationHistorySummary> merge(std::vector<ConversationHistorySummary> page,
                                                std::optional<std::int64_t> limit, Takes takes);

  std::unordered_map<ThreadID, ConversationHistorySummary> summaries_;
};

}  // namespace wayfern
