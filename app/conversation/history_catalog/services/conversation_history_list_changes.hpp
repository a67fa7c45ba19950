#pragma once
// Follows the runtime's conversation-list evidence while at least one observer listens, completes it
// with the thread's application, and fans it out to every observer. Lost changes are never replayed:
// an observer that fell behind, or evidence the source dropped, becomes `synchronizationRequired`.
// With a record of gone threads it also notes there every thread deleted, archived or unarchived.
#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/conversation/history_catalog/conversation_history_workspace_resolver.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_change.hpp"
#include "app/conversation/history_catalog/services/conversation_list_evidence_source.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class ConversationHistoryListChanges : public foundation::Actor,
                                       public std::enable_shared_from_this<ConversationHistoryListChanges> {
 public:
  using ChangeStream = foundation::BoundedStream<ConversationHistoryListChange>;
  static constexpr std::size_t kObserverBuffer = 64;
  static constexpr std::size_t kEvidenceBuffer = 256;

  // Without a source (the runtime was not composed) observers get streams that never yield.
  ConversationHistoryListChanges(const boost::asio::any_io_executor& executor,
                                 std::shared_ptr<ConversationListEvidenceSource> source,
                                 ConversationHistoryWorkspaceResolver workspaceResolver,
                                 std::shared_ptr<ConversationHistoryDeletedThreads> goneThreads = nullptr)
      : Actor(executor),
        source_(std::move(source)),
        workspaceResolver_(std::move(workspaceResolver)),
        goneThreads_(std::move(goneThreads)) {}

  // A new observer's stream (the 64 newest undelivered changes). Dropping the stream ends the
  // observation; when the last observer has gone, the service stops following the evidence.
  boost::asio::awaitable<std::shared_ptr<ChangeStream>> changes();
  // Follows the evidence from now on, observers or not, so that the record of gone threads misses no
  // deletion or archive. Does nothing without such a record.
  boost::asio::awaitable<void> followForGoneThreads();

 private:
  void startObserving();
  static boost::asio::awaitable<void> observe(std::weak_ptr<ConversationHistoryListChanges> service,
                                              std::shared_ptr<ConversationListEvidenceSource> source);
  // On the strand. False when no observer is left: the observation then ends.
  bool handle(const AgentRuntimeConversationListChangeEvidence& evidence);
  std::optional<ConversationHistoryListChange> changeFor(const AgentRuntimeConversationListChangeEvidence& evidence);
  void broadcast(const ConversationHistoryListChange& change);
  void recordPresence(const ConversationHistoryListChange& change);

  const std::shared_ptr<ConversationListEvidenceSource> source_;
  const ConversationHistoryWorkspaceResolver workspaceResolver_;
  const std::shared_ptr<ConversationHistoryDeletedThreads> goneThreads_;
  std::unordered_map<ThreadID, ConversationHistoryApplicationIdentifier> applicationIdentifiersByThread_;  // strand
  std::map<foundation::Uuid, std::weak_ptr<ChangeStream>> observers_;                                    // strand
  std::optional<foundation::OwnedTask<void>> observationTask_;                                          // strand
};

}  // namespace wayfern
