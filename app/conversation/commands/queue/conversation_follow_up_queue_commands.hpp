#pragma once
// The six follow-up queue commands: the runtime keeps each thread's queue of follow-up messages; the
// page's params go to it with the item's thread added, and its answer goes back to the page. A queued
// message gets the host's share of a submission: where it came from and when it was sent.
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

// Answers the page exactly once.
boost::asio::awaitable<void> runFollowUpQueueCommand(std::shared_ptr<ConversationCommandItem> item,
                                                     ConversationBridgeCommand command);

}  // namespace wayfern
