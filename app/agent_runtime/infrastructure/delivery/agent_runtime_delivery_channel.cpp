#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

constexpr const char* kSecondReceive = "a second receive on a delivery channel while one is waiting";

}  // namespace

std::shared_ptr<AgentRuntimeDeliveryChannel> AgentRuntimeDeliveryChannel::create(AgentRuntimeDeliveryChannelID id,
                                                                                 AgentRuntimeDeliveryScope scope,
                                                                                 std::int64_t capacity) {
  return std::make_shared<AgentRuntimeDeliveryChannel>(ConstructionToken{}, id, std::move(scope), capacity);
}

AgentRuntimeDeliveryChannel::AgentRuntimeDeliveryChannel(ConstructionToken, AgentRuntimeDeliveryChannelID id,
                                                         AgentRuntimeDeliveryScope scope, std::int64_t capacity)
    : id_(id), scope_(std::move(scope)), capacity_(capacity) {}

boost::asio::awaitable<AgentRuntimeDeliveryOutcome> AgentRuntimeDeliveryChannel::deliver(
    AgentRuntimeDelivery delivery) {
  return deliverTo(shared_from_this(), std::move(delivery));
}

boost::asio::awaitable<void> AgentRuntimeDeliveryChannel::finish(
    std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  return finishOf(shared_from_this(), std::move(failure));
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::NextResult> AgentRuntimeDeliveryChannel::next() {
  return nextOf(shared_from_this());
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::BatchResult> AgentRuntimeDeliveryChannel::receive(
    std::int64_t limit) {
  return receiveOf(shared_from_this(), limit);
}

boost::asio::awaitable<AgentRuntimeDeliveryOutcome> AgentRuntimeDeliveryChannel::deliverTo(
    std::shared_ptr<AgentRuntimeDeliveryChannel> self, AgentRuntimeDelivery delivery) {
  co_return self->deliverNow(std::move(delivery));
}

boost::asio::awaitable<void> AgentRuntimeDeliveryChannel::finishOf(
    std::shared_ptr<AgentRuntimeDeliveryChannel> self, std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  self->finishNow(std::move(failure));
  co_return;
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::NextResult> AgentRuntimeDeliveryChannel::nextOf(
    std::shared_ptr<AgentRuntimeDeliveryChannel> self) {
  BatchResult received = co_await receiveOf(std::move(self), 1);
  if (!received) co_return std::unexpected(std::move(received.error()));
  if (!*received) co_return std::optional<AgentRuntimeDelivery>();
  co_return NextResult(std::move((**received).front()));
}

boost::asio::awaitable<AgentRuntimeDeliveryChannel::BatchResult> AgentRuntimeDeliveryChannel::receiveOf(
    std::shared_ptr<AgentRuntimeDeliveryChannel> self, std::int64_t limit) {
  foundation::requireAtLeastOne(limit, "the item limit of a delivery channel's receive");
  // A handle on the live state: it also shows cancellations that arrive while the receiver waits. A
  // caller that no longer throws on cancellation may call while already cancelled.
  const boost::asio::cancellation_state cancellation = co_await boost::asio::this_coro::cancellation_state;
  if (auto ready = self->takeWithoutWaiting(foundation::isCancelled(cancellation), limit)) {
    co_return std::move(*ready);
  }

  // Cancellation ends the wait by ending the channel, never as an exception past this body; after it,
  // nothing here awaits again (a caller that throws on cancellation would throw there).
  bool aborted = false;
  try {
    // An item or the end may have come since the first look, from another thread.
    co_await self->receiver_.park(self->mutex_, [&self] {
      if (self->receiver_.isWaiting()) foundation::contractViolation(kSecondReceive);
      return self->buffered_.empty() && !self->isFinished_;
    });
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    aborted = true;
  }
  co_return self->collect(aborted || foundation::isCancelled(cancellation), limit);
}

AgentRuntimeDeliveryOutcome AgentRuntimeDeliveryChannel::deliverNow(AgentRuntimeDelivery delivery) {
  std::unique_lock lock(mutex_);
  if (isFinished_) return AgentRuntimeDeliveryOutcome::channelFinished;
  if (receiver_.isParked()) {
    auto wakeUp = receiver_.handOver(std::move(delivery));
    lock.unlock();
    std::move(wakeUp).run();
    return AgentRuntimeDeliveryOutcome::accepted;
  }
  if (std::ssize(buffered_) >= capacity_) {
    // No receiver is parked here (it would have taken the item), so there is nobody to resume.
    (void)finishLocked(AgentRuntimeDeliveryChannelFailure::overflow());
    return AgentRuntimeDeliveryOutcome::overflowed;
  }
  buffered_.push_back(std::move(delivery));
  return AgentRuntimeDeliveryOutcome::accepted;
}

void AgentRuntimeDeliveryChannel::finishNow(std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  std::unique_lock lock(mutex_);
  auto wakeUp = finishLocked(std::move(failure));
  lock.unlock();
  std::move(wakeUp).run();
}

std::optional<AgentRuntimeDeliveryChannel::BatchResult> AgentRuntimeDeliveryChannel::takeWithoutWaiting(
    bool callerCancelled, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  // The buffer comes before any look at the end: the end empties it, so no item follows an end.
  if (!buffered_.empty()) return BatchResult(takeBatchLocked(std::nullopt, limit));
  if (isFinished_) return endResultLocked();
  if (receiver_.isWaiting()) foundation::contractViolation(kSecondReceive);
  if (callerCancelled) {
    // No receiver waits (checked above), so there is nobody to resume.
    (void)finishLocked(std::nullopt);
    return endResultLocked();
  }
  return std::nullopt;
}

AgentRuntimeDeliveryChannel::BatchResult AgentRuntimeDeliveryChannel::collect(bool endChannel, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  std::optional<AgentRuntimeDelivery> handedOver = receiver_.takeHandedOver();
  std::optional<BatchResult> result;
  if (handedOver || !buffered_.empty()) {
    // The item handed over, or one that came while the receiver was on its way (an end leaves the
    // buffer empty), with what was buffered behind it.
    result = BatchResult(takeBatchLocked(std::move(handedOver), limit));
  }
  // This receiver was the one waiting and has been resumed: ending the channel resumes nobody.
  if (endChannel) (void)finishLocked(std::nullopt);
  // Nothing was handed over: the channel ended while the receiver waited or came to wait, or the wait was
  // cancelled, which ended the channel above.
  if (!result) return endResultLocked();
  return std::move(*result);
}

std::vector<AgentRuntimeDelivery> AgentRuntimeDeliveryChannel::takeBatchLocked(
    std::optional<AgentRuntimeDelivery> first, std::int64_t limit) {
  const std::int64_t fromFirst = first ? 1 : 0;
  const auto fromBuffer = std::min<std::int64_t>(std::ssize(buffered_), limit - fromFirst);
  std::vector<AgentRuntimeDelivery> batch;
  batch.reserve(static_cast<std::size_t>(fromFirst + fromBuffer));
  if (first) batch.push_back(std::move(*first));
  const auto end = buffered_.begin() + fromBuffer;
  std::move(buffered_.begin(), end, std::back_inserter(batch));
  buffered_.erase(buffered_.begin(), end);
  return batch;
}

AgentRuntimeDeliveryChannel::Receiver::WakeUp AgentRuntimeDeliveryChannel::finishLocked(
    std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  if (isFinished_) return {};
  terminalFailure_ = std::move(failure);
  isFinished_ = true;
  // Items not yet received are discarded, on a plain end too.
  buffered_.clear();
  // The receiver finds the end when it runs again.
  return receiver_.wake();
}

AgentRuntimeDeliveryChannel::BatchResult AgentRuntimeDeliveryChannel::endResultLocked() const {
  if (terminalFailure_) return std::unexpected(*terminalFailure_);
  return std::optional<std::vector<AgentRuntimeDelivery>>();
}

}  // namespace wayfern
