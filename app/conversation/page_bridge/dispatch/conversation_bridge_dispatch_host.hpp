#pragma once
// ConversationBridgeDispatchHost: what the handling of the page's messages reads and does of its web
// item, beyond the deliveries and the delivery loop. The web item implements it; every member is
// called on the item's main thread.
#include <boost/asio/awaitable.hpp>

#include "app/conversation/page_bridge/bridge/conversation_bridge_command.hpp"
#include "app/conversation/page_bridge/delivery/conversation_delivery_loop_host.hpp"
#include "app/conversation/page_bridge/dispatch/conversation_bridge_request_book.hpp"
#include "app/conversation/page_bridge/dispatch/conversation_information_block_preview.hpp"
#include "app/conversation/page_bridge/dispatch/conversation_product_telemetry.hpp"

namespace wayfern {

class ConversationBridgeDispatchHost : public ConversationDeliveryLoopHost {
 public:
  virtual ConversationBridgeRequestBook& bridgeRequests() = 0;
  // Set while the item's owner replaces it with another conversation; blocks conversation changes.
  virtual bool conversationReplacementInProgress() const = 0;

  // The first "documentReady" of a document: shows the web view when its content was hidden, clears
  // the loading state (answering whether it was set) and logs the conversation's screen view.
  virtual bool finishDocumentLoading() = 0;
  // "newTaskPresentationPrepared": calls the owner's one-time handler, if one is installed.
  virtual void newTaskPresentationPrepared() = 0;
  // "newTaskReplacementReady" of an unbound page with an open channel: the replacement is ready.
  virtual void completeNewTaskReplacementReadiness() = 0;

  // Runs an admitted command to its end; it answers the page itself, at most once.
  virtual boost::asio::awaitable<void> executeBridgeCommand(ConversationBridgeCommand command) = 0;

  // Information-block previews: the attachment images they show, and the preview window.
  virtual std::optional<ConversationAttachmentImage> readAttachmentImage(const std::string& url) = 0;
  virtual void presentInformationBlockPreview(ConversationInformationBlockPreview preview) = 0;
  // What product telemetry adds to the page's reports.
  virtual ConversationProductTelemetryContext productTelemetryContext() = 0;

  // The messages that other parts of the item handle; none answers the page.
  virtual void handleLinkContextMenu(const VadedJSONValue& body) = 0;
  virtual void handleAccountPricingOpen(const VadedJSONValue& body) = 0;
};

}  // namespace wayfern
