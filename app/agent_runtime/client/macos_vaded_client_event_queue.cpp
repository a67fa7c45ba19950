#include "app/agent_runtime/client/macos_vaded_client_event_queue.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <utility>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

MacOSVadedClientEventQueue::NextResult endAnswer(const std::optional<VadedClientFailure>& failure) {
  if (failure) return std::unexpected(*failure);
  return std::nullopt;
}

}  // namespace

MacOSVadedClientEventQueue::MacOSVadedClientEventQueue(std::int64_t capacity)
    : buffered_(
          static_cast<std::size_t>(foundation::requireAtLeastOne(capacity, "the client event queue's capacity"))) {}

bool MacOSVadedClientEventQueue::send(VadedClientEvent event) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (isFinished_) return false;
    if (receiver_.isParked()) {
      auto wakeUp = receiver_.handOver(std::move(event));
      lock.unlock();
      std::move(wakeUp).run();
      return true;
    }
    if (!buffered_.full()) {
      buffered_.push_back(std::move(event));
      return true;
    }
    if (isProducerWaiting_) foundation::contractViolation("the client event queue has one producer");
    isProducerWaiting_ = true;
    capacityWaiter_.wait(lock, [this] { return capacityWakeUp_.has_value(); });
    const bool roomMade = *capacityWakeUp_;
    capacityWakeUp_.reset();
    isProducerWaiting_ = false;
    if (!roomMade) return false;
  }
}

boost::asio::awaitable<MacOSVadedClientEventQueue::NextResult> MacOSVadedClientEventQueue::next() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (auto ready = takeReadyLocked()) co_return std::move(*ready);
      if (receiver_.isWaiting()) co_return std::unexpected(VadedClientFailure::eventConsumerAlreadyWaiting());
    }
    const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
    if (foundation::isCancelled(cancellation)) {
      co_return std::unexpected(VadedClientFailure::eventReceiveCancelled());
    }
    try {
      // Anything found when it comes to park (an event, the end, another consumer) is looked at again above.
      co_await receiver_.park(mutex_,
                              [this] { return !receiver_.isWaiting() && buffered_.empty() && !isFinished_; });
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
      // Nothing buffered is lost: later calls carry on.
      co_return std::unexpected(VadedClientFailure::eventReceiveCancelled());
    }
    std::lock_guard lock(mutex_);
    if (auto handedOver = receiver_.takeHandedOver()) co_return NextResult(std::move(*handedOver));
  }
}

boost::asio::awaitable<MacOSVadedClientEventQueue::BatchResult> MacOSVadedClientEventQueue::nextBatch(
    std::int64_t maximum) {
  const auto limit = static_cast<std::size_t>(foundation::requireAtLeastOne(maximum, "the client event batch's size"));
  {
    std::lock_guard lock(mutex_);
    if (!buffered_.empty()) {
      std::vector<VadedClientEvent> events;
      events.reserve(std::min(limit, buffered_.size()));
      while (events.size() < limit && !buffered_.empty()) {
        events.push_back(std::move(buffered_.front()));
        buffered_.pop_front();
      }
      resumeCapacityWaiterLocked(true);
      co_return events;
    }
  }
  // Nothing buffered: the first event to come, or the end.
  auto first = co_await next();
  if (!first) co_return std::unexpected(std::move(first.error()));
  if (!*first) co_return std::nullopt;
  std::vector<VadedClientEvent> events;
  events.push_back(std::move(**first));
  co_return events;
}

void MacOSVadedClientEventQueue::finish(std::optional<VadedClientFailure> failure) {
  std::unique_lock lock(mutex_);
  if (isFinished_) return;
  isFinished_ = true;
  terminalFailure_ = std::move(failure);
  // The woken consumer finds the end when it looks again.
  auto wakeUp = receiver_.wake();
  resumeCapacityWaiterLocked(false);
  lock.unlock();
  std::move(wakeUp).run();
}

bool MacOSVadedClientEventQueue::isProducerWaiting() const {
  std::lock_guard lock(mutex_);
  return isProducerWaiting_;
}

std::optional<MacOSVadedClientEventQueue::NextResult> MacOSVadedClientEventQueue::takeReadyLocked() {
  if (!buffered_.empty()) {
    NextResult event(std::move(buffered_.front()));
    buffered_.pop_front();
    resumeCapacityWaiterLocked(true);
    return event;
  }
  if (isFinished_) return endAnswer(terminalFailure_);
  return std::nullopt;
}

void MacOSVadedClientEventQueue::resumeCapacityWaiterLocked(bool roomMade) {
  if (!isProducerWaiting_ || capacityWakeUp_) return;
  capacityWakeUp_ = roomMade;
  capacityWaiter_.notify_one();
}

}  // namespace wayfern
