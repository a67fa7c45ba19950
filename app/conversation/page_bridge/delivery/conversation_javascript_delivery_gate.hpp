#pragma once
// ConversationJavaScriptDeliveryGate: admits the script calls a conversation web item makes on its
// page. A delivery holds a `transfer` slot from before it encodes its payload until the page answered
// its last call; up to four run at once. The rotation of the transfer epoch needs the page to itself
// and asks for `exclusive` use, granted only while no transfer runs. Requests are admitted strictly in
// the order they asked, so a waiting exclusive request holds back everything behind it.
//
// Confined to the web item's main executor: no lock. Waiting is not cancellable: a cancelled caller is
// still admitted in its turn and must then finish at once. Every admitted request is finished exactly
// once (`finishTransfer` / `finishExclusive`) on every path. Destroying the gate drops the callers still
// waiting: they are never admitted.
//
//   co_await gate.enqueue(ConversationJavaScriptDeliveryGate::RequestKind::transfer);
//   ... encode, call the page ...
//   gate.finishTransfer();
#include <boost/asio/awaitable.hpp>

#include <cstdint>

#include "foundation/concurrency/parked_queue.hpp"

namespace wayfern {

class ConversationJavaScriptDeliveryGate {
 public:
  enum class RequestKind { transfer, exclusive };

  static constexpr std::int64_t kTransferCapacity = 4;

  ConversationJavaScriptDeliveryGate() = default;
  ConversationJavaScriptDeliveryGate(const ConversationJavaScriptDeliveryGate&) = delete;
  ConversationJavaScriptDeliveryGate& operator=(const ConversationJavaScriptDeliveryGate&) = delete;

  // Returns once the request has been admitted; the request always joins the end of the queue first,
  // so it never overtakes an older waiting one, even when a slot is free.
  boost::asio::awaitable<void> enqueue(RequestKind kind);
  // Finishing what was not admitted is a programming error and aborts.
  void finishTransfer();
  void finishExclusive();

  std::int64_t activeTransfers() const { return activeTransfers_; }
  bool exclusiveActive() const { return exclusiveActive_; }
  std::size_t waitingRequestCount() const { return requests_.size(); }

 private:
  void admitQueuedRequests();

  std::int64_t activeTransfers_ = 0;
  bool exclusiveActive_ = false;
  foundation::ParkedQueue<RequestKind> requests_;
};

}  // namespace wayfern
