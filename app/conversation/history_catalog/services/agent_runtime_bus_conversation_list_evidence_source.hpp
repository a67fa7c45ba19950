#pragma once
// The runtime bus as the history's source of conversation-list evidence: each stream becomes one of
// the bus's conversation-list observers.
#include <memory>

#include "app/agent_runtime/bus/agent_runtime_bus_conversation_list_publication.hpp"
#include "app/conversation/history_catalog/services/conversation_list_evidence_source.hpp"

namespace wayfern {

class AgentRuntimeBusConversationListEvidenceSource final : public ConversationListEvidenceSource {
 public:
  explicit AgentRuntimeBusConversationListEvidenceSource(std::shared_ptr<AgentRuntimeBusConversationListPublication> bus);
  boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<EvidenceStream> stream) override;

 private:
  const std::shared_ptr<AgentRuntimeBusConversationListPublication> bus_;
};

}  // namespace wayfern
