#include "app/conversation/page_bridge/delivery/conversation_javascript_delivery_gate.hpp"

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

boost::asio::awaitable<void> ConversationJavaScriptDeliveryGate::enqueue(RequestKind kind) {
  return requests_.park(kind, [this] { admitQueuedRequests(); });
}

void ConversationJavaScriptDeliveryGate::finishTransfer() {
  if (activeTransfers_ < 1) foundation::contractViolation("finishTransfer without an admitted transfer");
  --activeTransfers_;
  admitQueuedRequests();
}

void ConversationJavaScriptDeliveryGate::finishExclusive() {
  if (!exclusiveActive_) foundation::contractViolation("finishExclusive without an admitted exclusive request");
  exclusiveActive_ = false;
  admitQueuedRequests();
}

void ConversationJavaScriptDeliveryGate::admitQueuedRequests() {
  if (exclusiveActive_) return;
  while (!requests_.empty()) {
    if (requests_.front() == RequestKind::exclusive) {
      if (activeTransfers_ != 0) return;
      exclusiveActive_ = true;
      requests_.resumeFront();
      return;
    }
    if (activeTransfers_ >= kTransferCapacity) return;
    ++activeTransfers_;
    requests_.resumeFront();
  }
}

}  // namespace wayfern
