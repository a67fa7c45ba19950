#pragma once
// Moves a conversation page from the new-task scope into its new thread's scope without reloading
// it: the page learns its new document generation and transfer epoch, the old delivery channel ends,
// a channel of the thread takes its place and the page's state feeds start again.
#include <expected>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/first_message/conversation_first_message_host.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

struct ConversationScopeTransition {
  ConversationDocumentGeneration generation;
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel;
};

struct ConversationScopeTransitionFailure {
  ConversationWebItemFailure failure;
  // The item took the thread (and the new generation) before the failure.
  bool threadAdopted = false;
  // The thread start's adoption lease was already given back: the caller must not give it back again.
  bool adoptionLeaseReleased = false;
};

// `channel` is the item's delivery channel as it was when the command was dispatched.
boost::asio::awaitable<std::expected<ConversationScopeTransition, ConversationScopeTransitionFailure>>
transitionConversationScope(ConversationFirstMessageHost& host, ThreadID threadID, const ConversationBridgeCommand& command,
                            std::shared_ptr<AgentRuntimeBus> bus, std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                            ThreadAdoptionLeaseReleasing& leases);

}  // namespace wayfern
