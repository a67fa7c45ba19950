#pragma once
// The values the companion header's history list is made of: one entry per thread (its id, the title
// the row shows and when it was last updated), the order entries are kept in, and the state of the
// list's loading.
#include <chrono>
#include <optional>
#include <string>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "app/conversation/history_catalog/services/conversation_history_catalog_failure.hpp"

namespace wayfern {

struct CompanionHeaderHistoryEntry {
  ThreadID id;
  std::optional<std::string> title;  // none: the row shows the untitled text
  std::chrono::sys_seconds updatedAt;
  friend bool operator==(const CompanionHeaderHistoryEntry&, const CompanionHeaderHistoryEntry&) = default;
};

// Newest first; equal times by id in ascending text order (the catalog's own order).
bool companionHistoryEntryOrderedBefore(const CompanionHeaderHistoryEntry& a, const CompanionHeaderHistoryEntry& b);

// The summary's name when present and not empty, else the first non-empty line of its preview (lines
// end at LF, VT, FF, CR, CR LF, NEL, LS and PS); nothing is trimmed. None when neither has text.
std::optional<std::string> historyEntryTitle(const ConversationHistorySummary& summary);
CompanionHeaderHistoryEntry historyEntryOf(const ConversationHistorySummary& summary);

class CompanionHeaderHistoryState {
 public:
  enum class Case { failed, idle, loading, ready };

  static CompanionHeaderHistoryState failed(ConversationHistoryCatalogFailure failure) {
    return CompanionHeaderHistoryState(Case::failed, std::move(failure));
  }
  static CompanionHeaderHistoryState idle() { return CompanionHeaderHistoryState(Case::idle, std::nullopt); }
  static CompanionHeaderHistoryState loading() { return CompanionHeaderHistoryState(Case::loading, std::nullopt); }
  static CompanionHeaderHistoryState ready() { return CompanionHeaderHistoryState(Case::ready, std::nullopt); }

  Case kind() const { return kind_; }
  // The last load's failure; only for `failed`.
  const std::optional<ConversationHistoryCatalogFailure>& failure() const { return failure_; }
  friend bool operator==(const CompanionHeaderHistoryState&, const CompanionHeaderHistoryState&) = default;

 private:
  CompanionHeaderHistoryState(Case kind, std::optional<ConversationHistoryCatalogFailure> failure)
      : kind_(kind), failure_(std::move(failure)) {}
  Case kind_;
  std::optional<ConversationHistoryCatalogFailure> failure_;
};

}  // namespace wayfern
