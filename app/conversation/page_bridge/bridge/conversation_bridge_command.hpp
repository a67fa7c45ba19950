#pragma once
// One decoded page command.
#include <cstdint>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command_kind.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"

namespace wayfern {

struct ConversationBridgeCommand {
  ConversationDocumentGeneration generation;  // the document that sent it
  std::string requestID;                      // 1 to 128 user-perceived characters; the reply carries it back
  ConversationBridgeCommandKind kind;
  VadedJSONValue params;                      // any JSON value, null included
  std::uint64_t deadlineMilliseconds = 0;     // 1 to 300,000

  friend bool operator==(const ConversationBridgeCommand&, const ConversationBridgeCommand&) = default;
};

}  // namespace wayfern
