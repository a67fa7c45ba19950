#pragma once
// The page's "localFileOpen" command: the path opened directly with its default application (at the
// line, in an editor that takes one), answered {"opened": <whether something opened>, "disposition":
// <what happened>}. The file menu ("action" "menu" or "openWith") is not offered on this desktop yet:
// such requests are refused as invalid menu requests. Main thread.
#include <expected>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/desktop_services/file_menu/macos_conversation_file_menu.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runLocalFileOpenCommand(
    VadedJSONValue params, MacOSConversationFileMenu menu);

}  // namespace wayfern
