#pragma once
// Deliveries to a conversation page: every JSON message the native side sends to a page goes through
// `deliverJSON`, which takes a slot of the item's gate, checks that the document and transfer epoch are
// still current, encodes off the main thread and calls the page's `receiveJSON` once, or `receiveFrame`
// once per frame above 196,608 bytes. The page accepts a call by answering `true`. Around it: command
// results, failures, the native-ready announcement, the rotation of the transfer epoch and the closing
// of the item's delivery channel when a reply to the page was lost.
//
// All run on the item's main thread and hold the item for their duration. None raises: each ends with
// its Boolean (or nothing), and the gate slot is always released. A cancelled task still waits for its
// turn at the gate, then ends with false without calling the page.
#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_delivery_host.hpp"

namespace wayfern {

using ConversationPageDeliveryHostPointer = std::shared_ptr<ConversationPageDeliveryHost>;

// The non-fatal error name of every failed page call and unencodable payload.
inline constexpr std::string_view kConversationJavaScriptDeliveryErrorName = "conversation_javascript_delivery";

// True when the page accepted the whole payload for `generation` under the epoch current when the
// delivery started, and that epoch is still current.
boost::asio::awaitable<bool> deliverJSON(ConversationPageDeliveryHostPointer host, VadedJSONValue json,
                                         ConversationDocumentGeneration generation);
// Rotates the transfer epoch with exclusive use of the page; true when the page took the new epoch.
boost::asio::awaitable<bool> resetPageTransfers(ConversationPageDeliveryHostPointer host,
                                                ConversationDocumentGeneration generation);
// "nativeReady", after an epoch rotation when `resetPendingCommands`; true when the page accepted it.
boost::asio::awaitable<bool> deliverNativeReset(ConversationPageDeliveryHostPointer host,
                                                ConversationDocumentGeneration generation, bool resetPendingCommands,
                                                bool runtimeConnectionReplaced);
// "commandResult"; a result the page did not take closes the delivery channel.
boost::asio::awaitable<bool> deliverCommandResult(ConversationPageDeliveryHostPointer host, VadedJSONValue result,
                                                  std::string requestID, ConversationDocumentGeneration generation);
// "failure", with "requestID" only when there is one; a failure answering a request that the page did
// not take closes the delivery channel.
boost::asio::awaitable<void> sendFailure(ConversationPageDeliveryHostPointer host, ConversationWebItemFailure failure,
                                         std::optional<std::string> requestID,
                                         ConversationDocumentGeneration generation);
// Clears the item's channel and closes it with the bus, when the generation is current and the runtime
// available.
boost::asio::awaitable<void> closeDeliveryChannel(ConversationPageDeliveryHostPointer host,
                                                  ConversationDocumentGeneration generation);

}  // namespace wayfern
