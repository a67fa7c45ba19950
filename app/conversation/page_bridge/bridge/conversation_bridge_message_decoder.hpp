#pragma once
// Turns one message body posted by the conversation page into a command, or the failure of the first
// check it does not pass. Pure: reads only the body. Whether a failure is answered is the dispatch's
// decision.
#include <cstddef>
#include <expected>

#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

// Nesting the page's messages may use; the web view's message bodies are read with the same limit.
inline constexpr std::size_t kConversationBridgeMessageMaximumDepth = 512;
inline constexpr std::size_t kConversationBridgeRequestIDMaximumCharacters = 128;
inline constexpr std::uint64_t kConversationBridgeMaximumDeadlineMilliseconds = 300'000;

struct ConversationBridgeMessageDecoder {
  std::expected<ConversationBridgeCommand, ConversationWebItemFailure> decode(const foundation::Json& body) const;
};

}  // namespace wayfern
