#pragma once
// The page's "localFileOpen" command: the path opened directly with its default application (at the
// line, in an editor that takes one), or its file menu shown at the pointer ("action" "menu" or
// "openWith"); answered {"opened": <whether something opened>, "disposition": <what happened>}. Main
// thread; neither the deadline nor cancellation ends a menu the person still looks at.
#include <expected>
#include <functional>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/attachments/local_files/conversation_local_file_open_request.hpp"
#include "app/conversation/desktop_services/file_menu/macos_conversation_file_menu.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

// Shows the request's menu over the page's view and carries out the choice.
using ConversationLocalFileMenuPresenter =
    std::function<boost::asio::awaitable<std::expected<MacOSConversationLocalFileOpenDisposition, MacOSConversationLocalFileAccessFailure>>(
        ConversationLocalFileOpenRequest)>;

boost::asio::awaitable<std::expected<VadedJSONValue, ConversationWebItemFailure>> runLocalFileOpenCommand(
    VadedJSONValue params, MacOSConversationFileMenu menu, ConversationLocalFileMenuPresenter presentMenu);

}  // namespace wayfern
