#pragma once
// The page's "mcpElicitationURLOpen" command: the page names a pending URL-mode elicitation by its
// request id and the digest of the operation it showed; the address is the runtime's own record of that
// request (never the page's), checked and opened in the default browser; answered {"opened": true}.
// The deadline is taken once, on arrival, and checked before the runtime is asked and again before the
// address is opened. A document that went away meanwhile, or a command the bridge settled, gets no
// answer (nothing is returned).
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "app/conversation/attachment_values/conversation_external_url_opening.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

class AgentRuntimeBus;

struct ConversationMcpElicitationURLOpenRequest {
  VadedRequestID requestID;
  std::string operationDigest;  // 64 lower-case hexadecimal digits

  // Other members are ignored.
  static std::optional<ConversationMcpElicitationURLOpenRequest> decode(const VadedJSONValue& params);
  friend bool operator==(const ConversationMcpElicitationURLOpenRequest&, const ConversationMcpElicitationURLOpenRequest&) = default;
};

struct ConversationMcpElicitationURLOpenContext {
  std::optional<ThreadID> threadID;
  std::shared_ptr<AgentRuntimeBus> bus;           // required
  ConversationExternalURLOpening* opener = nullptr;  // required
  foundation::Clock* clock = nullptr;             // required
  // True while the command's document is the item's current one and the bridge still runs the command.
  std::function<bool()> isCommandCurrent;
};

using ConversationCommandAnswer = std::expected<VadedJSONValue, ConversationWebItemFailure>;

boost::asio::awaitable<std::optional<ConversationCommandAnswer>> runMcpElicitationURLOpenCommand(
    ConversationBridgeCommand command, ConversationMcpElicitationURLOpenContext context);

}  // namespace wayfern
