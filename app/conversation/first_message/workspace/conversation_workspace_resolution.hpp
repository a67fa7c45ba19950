#pragma once
// The conversation's workspace folder as the command handlers need it: already known, prepared by the
// first-message coordinator, or read from the runtime's record of the thread.
#include <expected>
#include <filesystem>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/conversation/first_message/workspace/conversation_workspace_state.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

// Takes the thread's working directory ("cwd", or "thread"."cwd") of a runtime answer as the
// conversation's workspace when none is set. True when the workspace now is, or already was, that
// directory; false for an answer without one, or one that is no absolute standard path.
bool adoptThreadWorkspace(ConversationWorkspaceState& conversation, const VadedJSONValue& answer);

// The workspace folder; a "thread/read" of the thread, answered on `channelID`, when only the runtime
// knows it.
boost::asio::awaitable<std::expected<std::filesystem::path, ConversationWebItemFailure>> resolveWorkspace(
    ConversationWorkspaceState& conversation, std::shared_ptr<AgentRuntimeBusCommands> bus,
    AgentRuntimeDeliveryChannelID channelID, AgentRuntimeBusDeadline deadline);

}  // namespace wayfern
