#include "app/conversation/history_catalog/services/agent_runtime_bus_conversation_list_evidence_source.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

AgentRuntimeBusConversationListEvidenceSource::AgentRuntimeBusConversationListEvidenceSource(
    std::shared_ptr<AgentRuntimeBusConversationListPublication> bus)
    : bus_(std::move(bus)) {
  if (!bus_) foundation::contractViolation("the conversation-list evidence source requires a runtime bus");
}

boost::asio::awaitable<void> AgentRuntimeBusConversationListEvidenceSource::conversationListChanges(
    std::shared_ptr<EvidenceStream> stream) {
  // The bus forgets the observer once its stream is finished or dropped.
  co_await bus_->conversationListChanges(std::move(stream), foundation::Uuid::random());
}

}  // namespace wayfern
