#pragma once
// The account and model bridge's view of a web item joined to the page bridge. It holds the bridge
// weakly: once the bridge has gone, no document is current and nothing is delivered.
#include <memory>

#include "app/conversation/account_bridge/item/conversation_account_bridge_item.hpp"

namespace wayfern {

class ConversationWebItemBridge;

class BridgeAccountBridgeItem final : public ConversationAccountBridgeItem {
 public:
  explicit BridgeAccountBridgeItem(std::weak_ptr<ConversationWebItemBridge> bridge) : bridge_(std::move(bridge)) {}

  std::optional<ConversationDocumentGeneration> generation() const override;
  std::optional<ThreadID> threadID() const override;
  std::optional<std::filesystem::path> workspaceURL() const override;
  boost::asio::awaitable<bool> deliverJSON(VadedJSONValue message, ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<bool> deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                    ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<void> sendFailure(ConversationWebItemFailure failure, std::string requestID,
                                           ConversationDocumentGeneration generation) override;
  boost::asio::awaitable<void> closeDeliveryChannel(ConversationDocumentGeneration generation) override;
  void setLayoutDirection(ConversationLayoutDirection direction) override;

 private:
  std::weak_ptr<ConversationWebItemBridge> bridge_;
};

}  // namespace wayfern
