#pragma once
// The page's "generatedImageReveal" command: {"fileName": <the name that ends the image's
// "wayfern-generated-image" address>} and nothing else; answered {"revealed": true} once the file
// manager shows the image. Main thread (the image is read on the blocking executor); no deadline of its own.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/attachment_values/conversation_finder_revealing.hpp"
#include "app/conversation/desktop_services/file_access/macos_conversation_generated_image_access.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace foundation {
class BlockingExecutor;
}

namespace wayfern {

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runGeneratedImageRevealCommand(
    VadedJSONValue params, MacOSConversationGeneratedImageAccess access, ConversationFinderRevealing& revealer,
    foundation::BlockingExecutor& blocking);

}  // namespace wayfern
