#pragma once
// ParkedWaiter<T>: the one coroutine that waits inside a structure of ours (a queue's consumer, a channel's
// receiver, a one-shot's waiter) until the structure hands it a value or wakes it without one, at its end
// for instance. The coroutine is resumed on its own executor, never inline, so the structure may wake it
// from any thread; while parked it counts as outstanding work on that executor, like a pending timer.
//
// The structure guards the waiter with its own mutex, the one it passes to `park`: `park` takes it to decide
// whether to park, and every other member is called with it held. A `WakeUp` made under the lock is run once
// the lock is released. Cancelling the parked coroutine ends its `park` with `operation_aborted` (thrown as
// `boost::system::system_error`); a value handed over or a wake-up made first wins over a later
// cancellation. Once `park` has returned, the coroutine takes what it was woken with, under the lock, with
// `takeHandedOver`: that ends its wait. The structure must outlive the waiting coroutine.
//
//   // consumer                                            // producer, any thread
//   co_await waiter_.park(mutex_, [this] { return buffer_.empty(); });
//   std::unique_lock lock(mutex_);                          std::unique_lock lock(mutex_);
//   if (auto item = waiter_.takeHandedOver()) ...           if (!waiter_.isParked()) return buffer_.push_back(item);
//   else take from buffer_                                  auto wakeUp = waiter_.handOver(std::move(item));
//                                                           lock.unlock();
//                                                           std::move(wakeUp).run();
#include <boost/asio/async_result.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>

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
  // Under the lock: a coroutine is parked, or woken and has not yet taken what it was woken with.
  bool isWaiting() const noexcept { return parked_.has_value() || woken_; }

  // Under the lock, with a coroutine parked: it is woken and takes `value`. The value is stored before the
  // coroutine is taken, so should storing it throw, the coroutine still waits.
  WakeUp handOver(T value) {
    if (!parked_) contractViolation("a value handed over with no coroutine parked");
    handedOver_.emplace(std::move(value));
    return wake();
  }

  // Under the lock: the parked coroutine, if one is parked, is woken with nothing to take.
  WakeUp wake() {
    if (parked_) woken_ = true;
    return WakeUp(detail::takeParked(parked_), {});
  }

  // Parks the calling coroutine when `mayPark()`, called with `mutex` held, says so; otherwise it goes on after
  // one trip through the executor. `mayPark` sees the structure as it stands when the coroutine would park: an
  // item or an end that came since the caller last looked is found there.
  template <typename MayPark>
  boost::asio::awaitable<void> park(std::mutex& mutex, MayPark mayPark) {
    return detail::suspendInto([this, &mutex, mayPark = std::move(mayPark)](detail::ParkedHandler parked) mutable {
      parkUnlessReady(mutex, mayPark, std::move(parked));
    });
  }

  // Under the lock, once `park` has returned: the value handed over, if any. Ends the wait.
  std::optional<T> takeHandedOver() {
    woken_ = false;
    return std::exchange(handedOver_, std::nullopt);
  }

 private:
  template <typename MayPark>
  void parkUnlessReady(std::mutex& mutex, MayPark& mayPark, detail::ParkedHandler parked) {
    std::unique_lock lock(mutex);
    mutex_ = &mutex;
    if (!mayPark()) {
      lock.unlock();
      std::move(parked).complete({});
      return;
    }
    // The hook may run on any thread; a wait already woken keeps what it was woken with.
    parked.onCancel([this, id = parked.id()](boost::asio::cancellation_type) {
      std::unique_lock hookLock(*mutex_);
      if (!parked_ || parked_->id() != id) return;
      WakeUp wakeUp(detail::takeParked(parked_), boost::asio::error::operation_aborted);
      hookLock.unlock();
      std::move(wakeUp).run();
    });
    parked_.emplace(std::move(parked));
  }

  std::mutex* mutex_ = nullptr;
  std::optional<detail::ParkedHandler> parked_;
  // From the wake-up until the woken coroutine takes what it was woken with.
  bool woken_ = false;
  std::optional<T> handedOver_;
};

}  // namespace foundation
