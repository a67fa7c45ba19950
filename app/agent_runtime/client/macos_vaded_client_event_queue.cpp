#include "app/agent_runtime/client/macos_vaded_client_event_queue.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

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
    : slots_(static_cast<std::size_t>(foundation::requireAtLeastOne(capacity, "the client event queue's capacity"))) {}

bool MacOSVadedClientEventQueue::send(VadedClientEvent event) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (isFinished_) return false;
    if (auto receiver = foundation::detail::takeParked(receiver_)) {
      receiverAnswer_->emplace(std::move(event));
      receiverAnswer_ = nullptr;
      lock.unlock();
      std::move(*receiver).complete({});
      return true;
    }
    if (buffered_ < slots_.size()) {
      slots_[(oldest_ + buffered_) % slots_.size()].emplace(std::move(event));
      ++buffered_;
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
      if (receiver_) co_return std::unexpected(VadedClientFailure::eventConsumerAlreadyWaiting());
    }
    const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
    if (foundation::isCancelled(cancellation)) {
      co_return std::unexpected(VadedClientFailure::eventReceiveCancelled());
    }
    std::optional<NextResult> answer;
    const auto executor = co_await boost::asio::this_coro::executor;
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
        [this, &executor, &answer](auto handler) {
          park(foundation::detail::ParkedHandler(executor,
                                                 foundation::detail::ParkedHandler::Handler(std::move(handler))),
               answer);
        },
        boost::asio::use_awaitable);
    if (answer) co_return std::move(*answer);
  }
}

void MacOSVadedClientEventQueue::finish(std::optional<VadedClientFailure> failure) {
  std::unique_lock lock(mutex_);
  if (isFinished_) return;
  isFinished_ = true;
  terminalFailure_ = std::move(failure);
  auto receiver = foundation::detail::takeParked(receiver_);
  if (receiver) {
    receiverAnswer_->emplace(endAnswer(terminalFailure_));
    receiverAnswer_ = nullptr;
  }
  resumeCapacityWaiterLocked(false);
  lock.unlock();
  if (receiver) std::move(*receiver).complete({});
}

bool MacOSVadedClientEventQueue::isProducerWaiting() const {
  std::lock_guard lock(mutex_);
  return isProducerWaiting_;
}

std::optional<MacOSVadedClientEventQueue::NextResult> MacOSVadedClientEventQueue::takeReadyLocked() {
  if (buffered_ > 0) {
    std::optional<VadedClientEvent>& slot = slots_[oldest_];
    NextResult event(std::move(*slot));
    slot.reset();
    oldest_ = (oldest_ + 1) % slots_.size();
    --buffered_;
    resumeCapacityWaiterLocked(true);
    return event;
  }
  if (isFinished_) return endAnswer(terminalFailure_);
  return std::nullopt;
}

void MacOSVadedClientEventQueue::park(foundation::detail::ParkedHandler receiver, std::optional<NextResult>& answer) {
  std::unique_lock lock(mutex_);
  if (receiver_ || buffered_ > 0 || isFinished_) {
    lock.unlock();
    std::move(receiver).complete({});
    return;
  }
  // The hook may run on any thread; it completes the wait like any other answer, never by aborting it.
  receiver.onCancel([this, id = receiver.id()](boost::asio::cancellation_type) { cancelReceiver(id); });
  receiver_.emplace(std::move(receiver));
  receiverAnswer_ = &answer;
}

void MacOSVadedClientEventQueue::cancelReceiver(std::uint64_t receiverID) {
  std::unique_lock lock(mutex_);
  if (!receiver_ || receiver_->id() != receiverID) return;
  auto receiver = foundation::detail::takeParked(receiver_);
  receiverAnswer_->emplace(std::unexpected(VadedClientFailure::eventReceiveCancelled()));
  receiverAnswer_ = nullptr;
  lock.unlock();
  std::move(*receiver).complete({});
}

void MacOSVadedClientEventQueue::resumeCapacityWaiterLocked(bool roomMade) {
  if (!isProducerWaiting_ || capacityWakeUp_) return;
  capacityWakeUp_ = roomMade;
  capacityWaiter_.notify_one();
}

}  // namespace wayfern
