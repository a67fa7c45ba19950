#pragma once
// The bus's conversation-list publication, for the observers of the conversation list.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"
#include "foundation/concurrency/bounded_stream.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class AgentRuntimeBusConversationListPublication {
 public:
  using ConversationListChangeStream = foundation::BoundedStream<AgentRuntimeConversationListChangeEvidence>;

  virtual ~AgentRuntimeBusConversationListPublication() = default;

  // Registers a conversation-list observer: the stream is the observer's (its buffering should keep
  // the newest items); it first receives the running generation, if any, then every publication, and
  // is forgotten once its consumer drops or finishes it.
  virtual boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<ConversationListChangeStream> stream,
                                                               foundation::Uuid observerID) = 0;
};

}  // namespace wayfern
