#pragma once
// OneShot<T>: a value delivered exactly once to exactly one waiting coroutine, typically the bridge from
// a callback (which may fire on any thread, or more than once) to the coroutine that asked for it.
// `resume(value)` returns true the first time and false afterwards (later values are dropped).
// `wait()` may start before or after the resume. Cancelling the waiting coroutine ends its wait with
// `operation_aborted` and leaves the one-shot as it was: a later `wait()` still receives the value.
// One wait at a time, and the value goes to one wait only; a second concurrent waiter, or a wait after
// the value was taken, is misuse and aborts. The one-shot must outlive its waiter.
//
//   auto reply = std::make_shared<OneShot<Reply>>();
//   peer.send(request, [reply](Reply r) { reply->resume(std::move(r)); });  // any thread
//   Reply r = co_await reply->wait();
#include "foundation/concurrency/parked_waiter.hpp"
#include "foundation/contract/contract_violation.hpp"

#include <boost/asio/awaitable.hpp>

#include <mutex>
#include <optional>
#include <utility>

namespace foundation {

template <typename T>
class OneShot {
 public:
  OneShot() = default;
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;

  // Thread-safe. True when this call delivered the value.
  bool resume(T value) {
    std::unique_lock lock(mutex_);
    if (resumed_) return false;
    resumed_ = true;
    if (!waiter_.isParked()) {
      value_.emplace(std::move(value));
      return true;
    }
    auto wakeUp = waiter_.handOver(std::move(value));
    lock.unlock();
    std::move(wakeUp).run();
    return true;
  }

  boost::asio::awaitable<T> wait() {
    if (auto ready = takeValue()) co_return std::move(*ready);
    co_await waiter_.park(mutex_, [this] {
      if (waiter_.isWaiting()) contractViolation("OneShot allows one waiter at a time");
      return !value_.has_value();
    });
    co_return std::move(*takeValue());
  }

 private:
  // The value handed to this wait, or the one kept for it.
  std::optional<T> takeValue() {
    std::lock_guard lock(mutex_);
    if (taken_) contractViolation("OneShot value was already taken by an earlier wait");
    if (auto handedOver = waiter_.takeHandedOver()) {
      taken_ = true;
      return handedOver;
    }
    if (!value_) return std::nullopt;
    taken_ = true;
    std::optional<T> taken(std::move(value_));
    value_.reset();
    return taken;
  }

  std::mutex mutex_;
  bool resumed_ = false;
  bool taken_ = false;
  // The value until a wait takes it, when it came while nobody waited.
  std::optional<T> value_;
  ParkedWaiter<T> waiter_;
};

}  // namespace foundation
