#pragma once
// Which local paths the page of a conversation web view may show through the attachment-image and
// attachment-file schemes: what the person picked or pasted, and the attachments, viewed images and
// file mentions of the thread's history as the runtime reports it. Paths are added to the two handlers
// of the item's current view before the page receives what names them; nothing is ever removed but the
// view itself. Never fails, reports nothing: what does not fit is passed over. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/conversation/attachment_values/conversation_attachment_values.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_command_kind.hpp"
#include "foundation/json/json.hpp"

namespace wayfern {

struct ConversationFileAccessHandlers;
class ConversationWebItemBridge;

class ConversationWebItemAttachmentAuthorization {
 public:
  // The handlers of the item's current view; none while it has no view.
  using CurrentHandlers = std::function<std::shared_ptr<ConversationFileAccessHandlers>()>;
  explicit ConversationWebItemAttachmentAuthorization(CurrentHandlers handlers) : handlers_(std::move(handlers)) {}

  void authorizeSelections(const std::vector<ConversationAttachmentSelection>& selections) const;
  // For the results of "threadResume", "threadTurnsList" and "threadItemsList"; others are left alone.
  void authorizeThreadResponse(const foundation::Json& result, ConversationBridgeCommandKind kind) const;
  // The items of "item/started" and "item/completed" notifications.
  void authorizeDeliveryItems(const std::vector<AgentRuntimeDelivery>& deliveries) const;
  void authorizeTurns(const foundation::Json& turns) const;
  void authorizeItem(const foundation::Json& item) const;

  struct UserMessagePaths {
    std::vector<std::string> files;
    std::vector<std::string> images;
  };
  // Distinct paths of a user message's content parts.
  static UserMessagePaths userMessageAttachmentPaths(const foundation::Json& content);
  // The absolute paths that the byte ranges of a text part's elements cover.
  static std::vector<std::string> textElementPaths(const foundation::Json& part);

 private:
  void authorize(const std::vector<std::string>& files, const std::vector<std::string>& images) const;

  CurrentHandlers handlers_;
};

// Authorises, on the bridge's item, what its deliveries and thread answers name, before the page sees them;
// the authorisation is the one the item's picks and pastes then go through.
ConversationWebItemAttachmentAuthorization installAttachmentAuthorization(ConversationWebItemBridge& bridge);

}  // namespace wayfern
