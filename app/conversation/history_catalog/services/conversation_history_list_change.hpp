#pragma once
// One change of the history lists, completed with the thread's application where this process saw the
// thread start; `synchronizationRequired` tells an observer it may have missed changes and must reload.
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_summary.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ConversationHistoryListChange {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case, started, statusChanged, nameUpdated, archived, unarchived, deleted,
                               synchronizationRequired);

  struct ThreadChange {
    ThreadID threadID;
    std::optional<ConversationHistoryApplicationIdentifier> applicationIdentifier;
    std::optional<ConversationHistoryThreadStatus> status;  // statusChanged
    std::optional<std::string> name;                        // nameUpdated; absent when cleared
    friend bool operator==(const ThreadChange&, const ThreadChange&) = default;
  };

  static ConversationHistoryListChange started(ConversationHistorySummary summary) {
    return {Case::started, std::move(summary)};
  }
  // statusChanged, nameUpdated, archived, unarchived or deleted.
  static ConversationHistoryListChange thread(Case kind, ThreadChange change) { return {kind, std::move(change)}; }
  static ConversationHistoryListChange synchronizationRequired() {
    return {Case::synchronizationRequired, std::monostate{}};
  }

  Case kind() const { return kind_; }
  const ConversationHistorySummary* startedSummary() const { return std::get_if<ConversationHistorySummary>(&payload_); }
  const ThreadChange* threadChange() const { return std::get_if<ThreadChange>(&payload_); }

  // The thread concerned; nothing for synchronizationRequired.
  std::optional<ThreadID> threadID() const;
  // The thread's application when known.
  std::optional<ConversationHistoryApplicationIdentifier> applicationIdentifier() const;

  friend bool operator==(const ConversationHistoryListChange&, const ConversationHistoryListChange&) = default;

 private:
  using Payload = std::variant<std::monostate, ConversationHistorySummary, ThreadChange>;
  ConversationHistoryListChange(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
