#include "app/conversation/history_catalog/services/conversation_history_list_change.hpp"

namespace wayfern {

std::optional<ThreadID> ConversationHistoryListChange::threadID() const {
  if (const auto* summary = startedSummary()) return summary->id;
  if (const auto* change = threadChange()) return change->threadID;
  return std::nullopt;
}

std::optional<ConversationHistoryApplicationIdentifier> ConversationHistoryListChange::applicationIdentifier() const {
  if (const auto* summary = startedSummary()) {
    if (const auto* application = summary->targetApplicationResolution.application()) return *application;
    return std::nullopt;
  }
  if (const auto* change = threadChange()) return change->applicationIdentifier;
  return std::nullopt;
}

}  // namespace wayfern
