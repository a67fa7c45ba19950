#include "app/conversation/page_bridge/delivery/conversation_javascript_delivery_gate.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

boost::asio::awaitable<void> ConversationJavaScriptDeliveryGate::enqueue(RequestKind kind) {
  const auto executor = co_await boost::asio::this_coro::executor;
  // No cancellation hook: the request keeps its place until it is admitted.
  co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
      [this, kind, &executor](auto handler) {
        addRequest(kind, foundation::detail::ParkedHandler(
                             executor, foundation::detail::ParkedHandler::Handler(std::move(handler))));
      },
      boost::asio::use_awaitable);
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

void ConversationJavaScriptDeliveryGate::addRequest(RequestKind kind, foundation::detail::ParkedHandler continuation) {
  requests_.push_back(Request{kind, std::move(continuation)});
  admitQueuedRequests();
}

void ConversationJavaScriptDeliveryGate::admitQueuedRequests() {
  if (exclusiveActive_) return;
  while (!requests_.empty()) {
    Request& first = requests_.front();
    if (first.kind == RequestKind::exclusive) {
      if (activeTransfers_ != 0) return;
      auto continuation = std::move(first.continuation);
      requests_.pop_front();
      exclusiveActive_ = true;
      std::move(continuation).complete({});
      return;
    }
    if (activeTransfers_ >= kTransferCapacity) return;
    auto continuation = std::move(first.continuation);
    requests_.pop_front();
    ++activeTransfers_;
    std::move(continuation).complete({});
  }
}

}  // namespace wayfern
