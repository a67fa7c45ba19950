#pragma once
// Where the runtime's conversation-list evidence comes from: the runtime bus registers a stream as an
// observer, yields `generationAvailable` to it at once when a runtime generation is running, then every
// later piece of evidence, and `deliveryLag` whenever the stream had to drop one.
#include <boost/asio/awaitable.hpp>

#include <memory>

#include "app/agent_runtime/infrastructure/conversation_list/agent_runtime_conversation_list_change_evidence.hpp"
#include "foundation/concurrency/bounded_stream.hpp"

namespace wayfern {

class ConversationListEvidenceSource {
 public:
  using EvidenceStream = foundation::BoundedStream<AgentRuntimeConversationListChangeEvidence>;
  virtual ~ConversationListEvidenceSource() = default;
  // The source forgets the stream once it finishes or its last holder drops it.
  virtual boost::asio::awaitable<void> conversationListChanges(std::shared_ptr<EvidenceStream> stream) = 0;
};

}  // namespace wayfern
