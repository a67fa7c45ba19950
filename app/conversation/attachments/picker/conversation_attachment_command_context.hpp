#pragma once
// What the picker commands use of their conversation web item: its picker and the window to attach it
// to, the currentness of a command, the two answers to the page, the clock its deadlines run on.
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/conversation/attachment_values/conversation_attachment_picking.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

struct ConversationAttachmentCommandContext {
  boost::asio::any_io_executor mainExecutor;  // where the picker task runs
  foundation::Clock* clock = nullptr;
  std::shared_ptr<ConversationAttachmentPicking> picker;
  // The window of the item's web view; none without a view or when the view is in no window.
  std::function<std::shared_ptr<ConversationAttachmentPickerPresentationAnchor>()> presentationAnchor;
  // The command's generation is the current document's and its request is still running.
  std::function<bool(const ConversationBridgeCommand&)> isCurrent;
  std::function<boost::asio::awaitable<void>(const ConversationBridgeCommand&, VadedJSONValue)> deliverCommandResult;
  std::function<boost::asio::awaitable<void>(const ConversationBridgeCommand&, ConversationWebItemFailure)> sendFailure;
};

}  // namespace wayfern
