#pragma once
// One runtime request command past the dispatch's gates: what its kind's request is made with, and
// what it ends with. The dispatch answers the page with the outcome.
#include <expected>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

struct ConversationRuntimeRequest {
  std::shared_ptr<ConversationCommandItem> item;
  ConversationBridgeCommand command;
  std::shared_ptr<AgentRuntimeBus> bus;
  AgentRuntimeDeliveryChannelID channelID;
  AgentRuntimeBusDeadline deadline;
  // The item's thread when the command started; set for every thread-scoped kind.
  std::optional<ThreadID> threadID;
};

using ConversationRuntimeOutcome = std::expected<VadedJSONValue, ConversationWebItemFailure>;

// A bus result as the page's outcome: a bus failure becomes the failure `runtime`.
inline ConversationRuntimeOutcome runtimeOutcome(AgentRuntimeCommandResult result) {
  if (!result) return std::unexpected(ConversationWebItemFailure::runtime(std::move(result.error())));
  return std::move(*result);
}

// The catalogue commands: "modelList" to "mcpServerStatusList".
boost::asio::awaitable<ConversationRuntimeOutcome> runCatalogueCommand(ConversationRuntimeRequest request);
// "threadTurnsList", "threadItemsList", "turnInterrupt" and "turnSteer".
boost::asio::awaitable<ConversationRuntimeOutcome> runThreadControlCommand(ConversationRuntimeRequest request);
// "serverRequestResolve".
boost::asio::awaitable<ConversationRuntimeOutcome> runServerRequestReply(ConversationRuntimeRequest request);

}  // namespace wayfern
