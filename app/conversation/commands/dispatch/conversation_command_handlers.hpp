#pragma once
// The handlers of the command kinds that other parts of the application carry out (attachments,
// feedback, browser setup, the account bridge, the first message, git changes...). The web item's owner
// installs them; a kind without a handler is answered with a failure.
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/bus/agent_runtime_bus_vocabulary.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"

namespace wayfern {

// What a handler is handed. `bus` and `channel` are set for the kinds that pass the runtime and channel
// gates before the hand-off ("firstMessagePrepare", "firstMessageStart", "mcpElicitationURLOpen").
struct ConversationCommandHandOff {
  ConversationBridgeCommand command;
  std::shared_ptr<AgentRuntimeBus> bus;
  std::shared_ptr<AgentRuntimeDeliveryChannel> channel;
};

// Answers the page itself, exactly once, before it returns.
using ConversationCommandHandler = std::function<boost::asio::awaitable<void>(ConversationCommandHandOff)>;

class ConversationCommandHandlers {
 public:
  // Replaces the kind's handler.
  void install(ConversationBridgeCommandKind kind, ConversationCommandHandler handler) {
    handlers_.insert_or_assign(kind, std::move(handler));
  }
  // Nullptr when none is installed.
  const ConversationCommandHandler* find(ConversationBridgeCommandKind kind) const {
    const auto found = handlers_.find(kind);
    return found == handlers_.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<ConversationBridgeCommandKind, ConversationCommandHandler> handlers_;
};

}  // namespace wayfern
