#pragma once
// ParkedWaiter<T>: the one coroutine that waits inside a structure of ours (a queue's consumer, a channel's
// receiver, a one-shot's waiter) until the structure hands it a value or wakes it without one, at its end
// for instance. The coroutine is resumed on its own executor, never inline, so the structure may wake it
// from any thread; while parked it counts as outstanding work on that executor, like a pending timer.
//
// The structure guards the waiter with its own mutex, the one it passes to `wait`: `wait` takes it to decide
// whether to park, and every other member is called with it held. A `WakeUp` made under the lock is run once
// the lock is released. Cancelling the parked coroutine ends its wait with `operation_aborted` (thrown as
// `boost::system::system_error`); a value handed over or a wake-up made first wins over a later
// cancellation. The structure must outlive the waiting coroutine.
//
//   // consumer                                          // producer, any thread
//   std::optional<Item> item = co_await waiter_.wait(     std::unique_lock lock(mutex_);
//       mutex_, [this] { return buffer_.empty(); });      if (!waiter_.isParked()) return buffer_.push_back(item);
//                                                         auto wakeUp = waiter_.handOver(std::move(item));
//                                                         lock.unlock();
//                                                         std::move(wakeUp).run();
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/concurrency/parked_handler.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace foundation {

template <typename T>
class ParkedWaiter {
 public:
  // Resumes the coroutine it was made for, if any. Run it once the structure's lock is released; one that is
  // dropped without running resumes its coroutine when it is destroyed.
  class [[nodiscard]] WakeUp {
   public:
    WakeUp() = default;
    WakeUp(WakeUp&&) noexcept = default;
    WakeUp& operator=(WakeUp&&) = delete;
    ~WakeUp() { std::move(*this).run(); }

    void run() && {
      if (auto parked = detail::takeParked(parked_)) std::move(*parked).complete(error_);
    }

   private:
    friend class ParkedWaiter;
    WakeUp(std::optional<detail::ParkedHandler> parked, boost::system::error_code error)
        : parked_(std::move(parked)), error_(error) {}

    std::optional<detail::ParkedHandler> parked_;
    boost::system::error_code error_;
  };

  ParkedWaiter() = default;
  ParkedWaiter(const ParkedWaiter&) = delete;
  ParkedWaiter& operator=(const ParkedWaiter&) = delete;

  // Under the lock: a coroutine is parked and nothing has woken it yet; a value may be handed to it.
  bool isParked() const noexcept { return parked_.has_value(); }
  // Under the lock: a coroutine is inside `wait`, parked or woken but not yet running again.
  bool isWaiting() const noexcept { return parked_.has_value() || woken_; }

  // Under the lock, with a coroutine parked: its wait gives `value`. The value is stored before the coroutine
  // is taken, so should storing it throw, the coroutine still waits.
  WakeUp handOver(T value) {
    if (!parked_) contractViolation("a value handed over with no coroutine parked");
    handedOver_.emplace(std::move(value));
    return wakeWith({});
  }

  // Under the lock: the parked coroutine's wait, if one is parked, gives nothing.
  WakeUp wake() { return wakeWith({}); }

  // Parks the calling coroutine when `mayPark()`, called with `mutex` held, says so; otherwise the wait gives
  // nothing, after one trip through the executor. Once parked, gives what is handed over, or nothing when woken
  // without a value. `mayPark` sees the structure as it stands when the coroutine would park: an item or an end
  // that came since the caller last looked is found there.
  template <typename MayPark>
  boost::asio::awaitable<std::optional<T>> wait(std::mutex& mutex, MayPark mayPark) {
    const auto executor = co_await boost::asio::this_coro::executor;
    bool initiated = false;
    try {
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
          [&](auto handler) {
            initiated = true;
            park(mutex, mayPark, detail::ParkedHandler(executor, detail::ParkedHandler::Handler(std::move(handler))));
          },
          boost::asio::use_awaitable);
    } catch (const boost::system::system_error&) {
      if (initiated) {
        std::lock_guard lock(mutex);
        woken_ = false;
      }
      throw;
    }
    std::unique_lock lock(mutex);
    woken_ = false;
    std::optional<T> handedOver = std::exchange(handedOver_, std::nullopt);
    lock.unlock();
    co_return handedOver;
  }

 private:
  template <typename MayPark>
  void park(std::mutex& mutex, MayPark& mayPark, detail::ParkedHandler parked) {
    std::unique_lock lock(mutex);
    mutex_ = &mutex;
    if (!mayPark()) {
      woken_ = true;
      lock.unlock();
      std::move(parked).complete({});
      return;
    }
    // The hook may run on any thread; a wait already woken keeps what it was woken with.
    parked.onCancel([this, id = parked.id()](boost::asio::cancellation_type) {
      std::unique_lock hookLock(*mutex_);
      if (!parked_ || parked_->id() != id) return;
      WakeUp wakeUp = wakeWith(boost::asio::error::operation_aborted);
      hookLock.unlock();
      std::move(wakeUp).run();
    });
    parked_.emplace(std::move(parked));
  }

  WakeUp wakeWith(boost::system::error_code error) {
    if (parked_) woken_ = true;
    return WakeUp(detail::takeParked(parked_), error);
  }

  std::mutex* mutex_ = nullptr;
  std::optional<detail::ParkedHandler> parked_;
  // Set from the wake-up until the woken coroutine runs again.
  bool woken_ = false;
  std::optional<T> handedOver_;
};

}  // namespace foundation
