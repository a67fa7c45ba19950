#pragma once
// The handling of every message the conversation page posts: routed by its "kind", the lifecycle
// signals of the document answered, and bridge commands decoded and admitted (current document, open
// delivery channel, new request id, one conversation-changing command at a time), then run as tasks
// of their own. A refused command is recorded as the item's last failure and answered with a
// "failure" when the message named the current document. Main thread only.
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/conversation/page_bridge/dispatch/conversation_bridge_dispatch_host.hpp"

namespace wayfern {

using ConversationBridgeDispatchHostPointer = std::shared_ptr<ConversationBridgeDispatchHost>;

// Routes one message body of the page's main frame; returns once the message is handled or, for a
// command, once the command runs or was answered with a failure.
void handleBridgeMessage(const ConversationBridgeDispatchHostPointer& host, const VadedJSONValue& body);
// Records the failure and, with a generation, answers the page (the reply is dropped unless that
// generation is current).
void reportBridgeFailure(const ConversationBridgeDispatchHostPointer& host, ConversationWebItemFailure failure,
                         std::optional<std::string> requestID, std::optional<ConversationDocumentGeneration> generation);
// Admits a decoded command and starts it, or gives the failure of the first rule it breaks.
std::expected<void, ConversationWebItemFailure> admitBridgeCommand(const ConversationBridgeDispatchHostPointer& host,
                                                                   ConversationBridgeCommand command);

}  // namespace wayfern
