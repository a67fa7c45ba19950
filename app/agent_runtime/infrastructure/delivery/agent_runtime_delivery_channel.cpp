#include "app/agent_runtime/infrastructure/delivery/agent_runtime_delivery_channel.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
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
  if (auto ready = self->takeWithoutWaiting(foundation::isCancelled(cancellation), limit)) co_return std::move(*ready);

  const auto executor = co_await boost::asio::this_coro::executor;
  // Cancellation ends the wait by ending the channel, never as an exception past this body; after it,
  // nothing here awaits again (a caller that throws on cancellation would throw there).
  bool aborted = false;
  try {
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
        [&self, &executor](auto handler) {
          self->park(ParkedReceiver(executor, ParkedReceiver::Handler(std::move(handler))));
        },
        boost::asio::use_awaitable);
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    aborted = true;
  }
  co_return self->collect(aborted || foundation::isCancelled(cancellation), limit);
}

AgentRuntimeDeliveryOutcome AgentRuntimeDeliveryChannel::deliverNow(AgentRuntimeDelivery delivery) {
  std::unique_lock lock(mutex_);
  if (isFinished_) return AgentRuntimeDeliveryOutcome::channelFinished;
  if (receiver_) {
    // The item is stored before the receiver is taken: should storing it throw, the receiver still waits.
    resumedWith_.emplace(std::move(delivery));
    auto receiver = foundation::detail::takeParked(receiver_);
    lock.unlock();
    std::move(*receiver).complete({});
    return AgentRuntimeDeliveryOutcome::accepted;
  }
  if (std::ssize(buffered_) >= capacity_) {
    // No receiver waits here (it would have taken the item), so there is nobody to resume.
    finishLocked(AgentRuntimeDeliveryChannelFailure::overflow());
    return AgentRuntimeDeliveryOutcome::overflowed;
  }
  buffered_.push_back(std::move(delivery));
  return AgentRuntimeDeliveryOutcome::accepted;
}

void AgentRuntimeDeliveryChannel::finishNow(std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  std::unique_lock lock(mutex_);
  auto receiver = finishLocked(std::move(failure));
  lock.unlock();
  if (receiver) std::move(*receiver).complete({});
}

std::optional<AgentRuntimeDeliveryChannel::BatchResult> AgentRuntimeDeliveryChannel::takeWithoutWaiting(
    bool callerCancelled, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  // The buffer comes before any look at the end: the end empties it, so no item follows an end.
  if (!buffered_.empty()) return BatchResult(takeBatchLocked(std::nullopt, limit));
  if (isFinished_) return endResultLocked();
  if (receiver_ || resumedWith_) foundation::contractViolation("a second receive on a delivery channel while one is waiting");
  if (callerCancelled) {
    finishLocked(std::nullopt);
    return endResultLocked();
  }
  return std::nullopt;
}

void AgentRuntimeDeliveryChannel::park(ParkedReceiver receiver) {
  std::unique_lock lock(mutex_);
  if (receiver_ || resumedWith_) foundation::contractViolation("a second receive on a delivery channel while one is waiting");
  // An item or the end may have come since the first look, from another thread.
  if (!buffered_.empty() || isFinished_) {
    lock.unlock();
    std::move(receiver).complete({});
    return;
  }
  receiver.onCancel([this, id = receiver.id()](boost::asio::cancellation_type) { cancelWait(id); });
  receiver_.emplace(std::move(receiver));
}

void AgentRuntimeDeliveryChannel::cancelWait(std::uint64_t receiverId) {
  std::unique_lock lock(mutex_);
  // A receiver already resumed by an item or the end keeps what it got.
  if (!receiver_ || receiver_->id() != receiverId) return;
  auto receiver = foundation::detail::takeParked(receiver_);
  lock.unlock();
  std::move(*receiver).complete(boost::asio::error::operation_aborted);
}

AgentRuntimeDeliveryChannel::BatchResult AgentRuntimeDeliveryChannel::collect(bool endChannel, std::int64_t limit) {
  std::lock_guard lock(mutex_);
  std::optional<ReceiveResult> received = std::exchange(resumedWith_, std::nullopt);
  std::optional<BatchResult> result;
  if (const auto* finished = received ? std::get_if<Finished>(&*received) : nullptr) {
    result = finished->failure ? BatchResult(std::unexpected(*finished->failure))
                               : BatchResult(std::optional<std::vector<AgentRuntimeDelivery>>());
  } else if (received || !buffered_.empty()) {
    // The item handed over, or one that came while the receiver was on its way (an end leaves the
    // buffer empty), with what was buffered behind it.
    std::optional<AgentRuntimeDelivery> first;
    if (received) first.emplace(std::move(std::get<AgentRuntimeDelivery>(*received)));
    result = BatchResult(takeBatchLocked(std::move(first), limit));
  }
  // This receiver was the one waiting and has been resumed: ending the channel resumes nobody.
  if (endChannel) finishLocked(std::nullopt);
  // Nothing was handed over: the wait was cancelled, which ended the channel above, or the channel had
  // ended by the time the receiver came to wait.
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

std::optional<AgentRuntimeDeliveryChannel::ParkedReceiver> AgentRuntimeDeliveryChannel::finishLocked(
    std::optional<AgentRuntimeDeliveryChannelFailure> failure) {
  if (isFinished_) return std::nullopt;
  // What may throw comes before the first change: should it throw, the channel stays open and its
  // receiver keeps waiting.
  std::optional<ReceiveResult> wake;
  if (receiver_) wake.emplace(Finished{failure});
  terminalFailure_ = std::move(failure);
  isFinished_ = true;
  // Items not yet received are discarded, on a plain end too.
  buffered_.clear();
  if (!wake) return std::nullopt;
  resumedWith_ = std::move(wake);
  return foundation::detail::takeParked(receiver_);
}

AgentRuntimeDeliveryChannel::BatchResult AgentRuntimeDeliveryChannel::endResultLocked() const {
  if (terminalFailure_) return std::unexpected(*terminalFailure_);
  return std::optional<std::vector<AgentRuntimeDelivery>>();
}

}  // namespace wayfern
