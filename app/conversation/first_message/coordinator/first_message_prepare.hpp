#pragma once
// "firstMessagePrepare": the page announces the thread-start params of a conversation without a
// thread, and the coordinator prewarms a thread for them. Answers {} or a failure.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/first_message/conversation_first_message_host.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

// {"thread": {..., "threadSource": "user", "historyMode": "paginated"}}, with neither "ephemeral" nor
// "input" in the thread object and nothing else at the top.
bool isFirstMessagePrepareParams(const VadedJSONValue& params);

boost::asio::awaitable<void> handleFirstMessagePrepare(ConversationFirstMessageHost& host, ConversationBridgeCommand command,
                                                       std::shared_ptr<AgentRuntimeBus> bus);

}  // namespace wayfern
