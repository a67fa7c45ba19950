#pragma once
// The executor of a conversation page's admitted bridge commands: drops a command of a document that
// was replaced meanwhile, applies the account, runtime, delivery-channel and thread gates its kind
// shares, turns its deadline into an instant and carries it out, answering the page exactly once
// (a command of a replaced document excepted).
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/conversation/commands/dispatch/conversation_command_handlers.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

boost::asio::awaitable<void> executeBridgeCommand(std::shared_ptr<ConversationCommandItem> item,
                                                  std::shared_ptr<const ConversationCommandHandlers> handlers,
                                                  ConversationBridgeCommand command);

}  // namespace wayfern
