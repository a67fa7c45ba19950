#pragma once
// "firstMessageStart": the first user message of a conversation without a thread. Creates the thread
// through the coordinator, moves the page into the thread's scope, applies the page's thread settings,
// remembers the permission configuration for later resumes and starts the first turn. Answers the page
// itself: {"thread": thread start answer, "turn": turn start answer} or a failure, under the new
// generation once the page moved.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/first_message/conversation_first_message_host.hpp"
#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// `channel` is the item's delivery channel as it was when the command was dispatched.
boost::asio::awaitable<void> handleFirstMessageStart(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                     std::shared_ptr<AgentRuntimeBus> bus,
                                                     std::shared_ptr<AgentRuntimeDeliveryChannel> channel,
                                                     ThreadAdoptionLeaseReleasing& leases, const foundation::Clock& clock);

// For the item's retirement: gives back the lease of a thread created for the page that no retry
// adopted, and forgets it.
boost::asio::awaitable<void> releaseUnadoptedFirstMessageThread(ConversationFirstMessageHost& host,
                                                                ThreadAdoptionLeaseReleasing& leases);

}  // namespace wayfern
