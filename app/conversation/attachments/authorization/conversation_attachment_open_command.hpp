#pragma once
// The page's "attachmentOpen" command: {"path": text}, a path authorised on the view's attachment-file
// handler. A file opens in its default application, a folder in the file manager; the page gets
// {"opened": true, "disposition"}. A path authorised only for the image scheme cannot be opened here.
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"

namespace wayfern {

struct ConversationFileAccessHandlers;

struct ConversationAttachmentOpenAnswers {
  std::function<boost::asio::awaitable<void>(VadedJSONValue)> deliverCommandResult;
  std::function<boost::asio::awaitable<void>(ConversationWebItemFailure)> sendFailure;
};

// Opens `path` (an existing file or folder) with the desktop's default application; false when refused.
using ConversationDefaultApplicationLaunch = std::function<bool(const std::string& path)>;
bool launchWithDefaultApplication(const std::string& path);

boost::asio::awaitable<void> handleAttachmentOpen(std::shared_ptr<ConversationFileAccessHandlers> handlers,
                                                  ConversationDefaultApplicationLaunch launch,
                                                  ConversationAttachmentOpenAnswers answers, VadedJSONValue params);

}  // namespace wayfern
