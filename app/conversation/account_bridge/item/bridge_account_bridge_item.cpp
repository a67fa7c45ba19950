#include "app/conversation/account_bridge/item/bridge_account_bridge_item.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "app/conversation/page_bridge/item_bridge/conversation_web_item_bridge.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_item.hpp"

namespace wayfern {

std::optional<ConversationDocumentGeneration> BridgeAccountBridgeItem::generation() const {
  const auto bridge = bridge_.lock();
  return bridge ? bridge->generation() : std::nullopt;
}

std::optional<ThreadID> BridgeAccountBridgeItem::threadID() const {
  const auto bridge = bridge_.lock();
  return bridge ? bridge->threadID() : std::nullopt;
}

std::optional<std::filesystem::path> BridgeAccountBridgeItem::workspaceURL() const {
  const auto bridge = bridge_.lock();
  return bridge ? bridge->item()->workspaceURL() : std::nullopt;
}

// The bridge is held only while a call runs, so that its owner's release ends the item.
boost::asio::awaitable<bool> BridgeAccountBridgeItem::deliverJSON(VadedJSONValue message,
                                                                  ConversationDocumentGeneration generation) {
  const auto bridge = bridge_.lock();
  if (!bridge) co_return false;
  co_return co_await bridge->deliverJSON(std::move(message), generation);
}

boost::asio::awaitable<bool> BridgeAccountBridgeItem::deliverCommandResult(VadedJSONValue result, std::string requestID,
                                                                           ConversationDocumentGeneration generation) {
  const auto bridge = bridge_.lock();
  if (!bridge) co_return false;
  co_return co_await bridge->deliverCommandResult(std::move(result), std::move(requestID), generation);
}

boost::asio::awaitable<void> BridgeAccountBridgeItem::sendFailure(ConversationWebItemFailure failure,
                                                                  std::string requestID,
                                                                  ConversationDocumentGeneration generation) {
  const auto bridge = bridge_.lock();
  if (!bridge) co_return;
  co_await bridge->sendFailure(std::move(failure), std::move(requestID), generation);
}

boost::asio::awaitable<void> BridgeAccountBridgeItem::closeDeliveryChannel(ConversationDocumentGeneration generation) {
  const auto bridge = bridge_.lock();
  if (!bridge) co_return;
  co_await bridge->closeDeliveryChannel(generation);
}

void BridgeAccountBridgeItem::setLayoutDirection(ConversationLayoutDirection direction) {
  const auto bridge = bridge_.lock();
  WebKitWebView* view = bridge ? bridge->item()->webView() : nullptr;
  if (view == nullptr) return;
  gtk_widget_set_direction(GTK_WIDGET(view), direction == ConversationLayoutDirection::rightToLeft ? GTK_TEXT_DIR_RTL
                                                                                                     : GTK_TEXT_DIR_LTR);
}

}  // namespace wayfern
