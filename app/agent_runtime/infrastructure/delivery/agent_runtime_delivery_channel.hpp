#pragma once
// AgentRuntimeDeliveryChannel: what the runtime bus routes to one consumer, in a bounded first-in,
// first-out buffer with exactly one consumer. `deliver` never waits: it hands the item to the waiting
// receiver, buffers it, or, when `capacity` items are already buffered, ends the channel with
// overflow. A channel ends once (`finish`); the first end wins, buffered items are discarded, later
// deliveries are refused and the consumer learns of the end on its next receive. Cancelling a
// consumer that waits in `next` or `receive` ends its channel for good, as a plain end.
//
// Every operation is thread-safe. The state sits behind a lock held only for a few steps that never
// wait, so `deliver`, `finish` and a receive that finds an item complete on the caller's executor
// without a hop; a waiting receiver is resumed on its own executor with one post. Delivery is the hot
// path of every routed event.
//
//   auto channel = AgentRuntimeDeliveryChannel::create(id, AgentRuntimeDeliveryScope::runtime(), 20'000);
//   // producer:  co_await channel->deliver(AgentRuntimeDelivery::notification("turn/started", params));
//   // consumer:
//   for (;;) {
//     auto batch = co_await channel->receive(64);
//     if (!batch) co_return report(batch.error());  // ended with a failure
//     if (!*batch) co_return;                       // ended plainly
//     for (auto& item : **batch) handle(item);
//   }
#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_delivery_channel_id.hpp"
#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_scope.hpp"
#include "foundation/concurrency/parked_waiter.hpp"

namespace wayfern {

// What became of one delivered item.
enum class AgentRuntimeDeliveryOutcome {
  accepted,         // handed to the waiting receiver, or buffered
  overflowed,       // the channel has just ended with overflow; the item was not kept
  channelFinished,  // the channel had already ended; the item was not kept
};

class AgentRuntimeDeliveryChannel final : public std::enable_shared_from_this<AgentRuntimeDeliveryChannel> {
  struct ConstructionToken {};

 public:
  // An item, or nothing once the channel ended plainly; the terminal failure once it ended with one.
  using NextResult = std::expected<std::optional<AgentRuntimeDelivery>, AgentRuntimeDeliveryChannelFailure>;
  using BatchResult =
      std::expected<std::optional<std::vector<AgentRuntimeDelivery>>, AgentRuntimeDeliveryChannelFailure>;

  static std::shared_ptr<AgentRuntimeDeliveryChannel> create(AgentRuntimeDeliveryChannelID id,
                                                             AgentRuntimeDeliveryScope scope, std::int64_t capacity);
  AgentRuntimeDeliveryChannel(ConstructionToken, AgentRuntimeDeliveryChannelID id, AgentRuntimeDeliveryScope scope,
                              std::int64_t capacity);

  // Fixed at creation; readable from any thread.
  const AgentRuntimeDeliveryChannelID& id() const { return id_; }
  const AgentRuntimeDeliveryScope& scope() const { return scope_; }
  std::int64_t capacity() const { return capacity_; }

  boost::asio::awaitable<AgentRuntimeDeliveryOutcome> deliver(AgentRuntimeDelivery delivery);
  // Without a failure the channel ends plainly. Does nothing once the channel has ended.
  boost::asio::awaitable<void> finish(std::optional<AgentRuntimeDeliveryChannelFailure> failure);

  // The oldest buffered item, or waits for one. One receive at a time: a second `next` or `receive`
  // while one waits is a programming error and aborts.
  boost::asio::awaitable<NextResult> next();
  // Between 1 and `limit` items in arrival order, in one visit: waits for the first, then takes what
  // is buffered behind it. `limit` must be at least 1 (anything else aborts).
  boost::asio::awaitable<BatchResult> receive(std::int64_t limit);

 private:
  using Receiver = foundation::ParkedWaiter<AgentRuntimeDelivery>;

  // The operations' bodies hold the channel, so an awaitable may outlive the caller's reference.
  static boost::asio::awaitable<AgentRuntimeDeliveryOutcome> deliverTo(
      std::shared_ptr<AgentRuntimeDeliveryChannel> self, AgentRuntimeDelivery delivery);
  static boost::asio::awaitable<void> finishOf(std::shared_ptr<AgentRuntimeDeliveryChannel> self,
                                               std::optional<AgentRuntimeDeliveryChannelFailure> failure);
  static boost::asio::awaitable<NextResult> nextOf(std::shared_ptr<AgentRuntimeDeliveryChannel> self);
  static boost::asio::awaitable<BatchResult> receiveOf(std::shared_ptr<AgentRuntimeDeliveryChannel> self,
                                                       std::int64_t limit);

  AgentRuntimeDeliveryOutcome deliverNow(AgentRuntimeDelivery delivery);
  void finishNow(std::optional<AgentRuntimeDeliveryChannelFailure> failure);
  // The oldest items or the end, when there is one without waiting; a caller already cancelled that
  // would have to wait ends the channel instead.
  std::optional<BatchResult> takeWithoutWaiting(bool callerCancelled, std::int64_t limit);
  // What the resumed receiver gets; `endChannel` (its caller was cancelled) ends the channel after
  // taking what was already handed over or buffered.
  BatchResult collect(bool endChannel, std::int64_t limit);
  // With the lock held: `first` (when there is one) followed by buffered items, `limit` in all. The
  // first item and the rest are taken in one visit, so an end cannot fall between them.
  std::vector<AgentRuntimeDelivery> takeBatchLocked(std::optional<AgentRuntimeDelivery> first, std::int64_t limit);
  // With the lock held: ends the channel and gives back the wake-up of the waiting receiver, to run after
  // unlocking.
  Receiver::WakeUp finishLocked(std::optional<AgentRuntimeDeliveryChannelFailure> failure);
  BatchResult endResultLocked() const;

  const AgentRuntimeDeliveryChannelID id_;
  const AgentRuntimeDeliveryScope scope_;
  const std::int64_t capacity_;
  std::mutex mutex_;
  // Under `mutex_`. While a receiver is parked, the buffer is empty; after the end, the buffer is empty.
  std::deque<AgentRuntimeDelivery> buffered_;
  Receiver receiver_;
  std::optional<AgentRuntimeDeliveryChannelFailure> terminalFailure_;
  bool isFinished_ = false;
};

}  // namespace wayfern
