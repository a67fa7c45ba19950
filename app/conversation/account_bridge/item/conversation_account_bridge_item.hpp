#pragma once
// ConversationAccountBridgeItem: what the account and model bridge reads and does of its conversation web
// item: the document generation, the thread and workspace, the answers to the page, the delivery channel's
// close and the view's layout direction. The web item implements it over its bridge; every member is
// called on the item's main executor, and the awaitable ones come back to it.
#include <filesystem>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

enum class ConversationLayoutDirection { leftToRight, rightToLeft };

class ConversationAccountBridgeItem {
 public:
  virtual ~ConversationAccountBridgeItem() = default;

  // The current document; absent before one is loaded and after it was torn down.
  virtual std::optional<ConversationDocumentGeneration> generation() const = 0;
  virtual std::optional<ThreadID> threadID() const = 0;
  virtual std::optional<std::filesystem::path> workspaceURL() const = 0;

  // True when the page of `generation` took the message.
  virtual boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration generation) = 0;
  // True when the page took the result; when it did not, the item closes that generation's channel.
  virtual boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                            ConversationDocumentGeneration generation) = 0;
  virtual boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                                   ConversationDocumentGeneration generation) = 0;
  // Closes the agent runtime delivery channel of `generation` while it is still current.
  virtual boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation) = 0;
  // Does nothing while the item has no view.
  virtual void setLayoutDirection(ConversationLayoutDirection direction) = 0;
};

}  // namespace wayfern
