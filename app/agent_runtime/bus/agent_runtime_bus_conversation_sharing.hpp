#pragma once
// The stores the bus shares with the conversation items, for the composition that hands them over.
#include "app/agent_runtime/bus/agent_runtime_bus_conversation_shares.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"

namespace wayfern {

class AgentRuntimeBusConversationSharing {
 public:
  virtual ~AgentRuntimeBusConversationSharing() = default;

  // Set when the bus is made; the provenance store is the bus's own if it was given none.
  virtual const AgentRuntimeBusConversationShares& conversationShares() const = 0;
};

}  // namespace wayfern
