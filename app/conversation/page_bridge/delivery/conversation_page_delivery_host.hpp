#pragma once
// ConversationPageDeliveryHost: what the deliveries to a conversation page read and write of their web
// item. The web item implements it; every member is called on the item's main thread.
#include <memory>
#include <optional>

#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/conversation/page_bridge/bridge/conversation_bridge_identifiers.hpp"
#include "app/conversation/page_bridge/bridge/conversation_web_item_failure.hpp"
#include "app/conversation/page_bridge/delivery/conversation_javascript_delivery_gate.hpp"
#include "app/conversation/page_bridge/delivery/conversation_page_scripting.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class ConversationPageDeliveryHost {
 public:
  virtual ~ConversationPageDeliveryHost() = default;

  // The current document; both absent while no document is current.
  virtual std::optional<ConversationDocumentGeneration> generation() const = 0;
  virtual std::optional<ConversationTransferEpoch> transferEpoch() const = 0;
  // Only the epoch rotation replaces it, after the page accepted the new one.
  virtual void setTransferEpoch(ConversationTransferEpoch epoch) = 0;
  // The current web view's page; none once the view is gone.
  virtual std::shared_ptr<ConversationPageScripting> pageScripting() const = 0;
  virtual std::optional<ThreadID> threadID() const = 0;
  virtual void setLastFailure(ConversationWebItemFailure failure) = 0;
  virtual ConversationJavaScriptDeliveryGate& javaScriptDeliveryGate() = 0;
  // Where payloads are encoded, away from the main thread.
  virtual foundation::BlockingExecutor& encodingExecutor() = 0;

  // A copy taken now: the host holds the bus only weakly, so hold the copy no longer than needed.
  virtual AgentRuntimeService runtime() const = 0;
  virtual std::shared_ptr<AgentRuntimeDeliveryChannel> deliveryChannel() const = 0;
  virtual void setDeliveryChannel(std::shared_ptr<AgentRuntimeDeliveryChannel> channel) = 0;
};

}  // namespace wayfern
