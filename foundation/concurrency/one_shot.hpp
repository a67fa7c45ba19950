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
    value_.emplace(std::move(value));
    auto wakeUp = waiter_.wake();
    lock.unlock();
    std::move(wakeUp).run();
    return true;
  }

  boost::asio::awaitable<T> wait() {
    if (auto ready = takeValue()) co_return std::move(*ready);
    co_await waiter_.wait(mutex_, [this] {
      if (waiter_.isWaiting()) contractViolation("OneShot allows one waiter at a time");
      return !value_.has_value();
    });
    co_return std::move(*takeValue());
  }

 private:
  std::optional<T> takeValue() {
    std::lock_guard lock(mutex_);
    if (taken_) contractViolation("OneShot value was already taken by an earlier wait");
    if (!value_) return std::nullopt;
    taken_ = true;
    std::optional<T> taken(std::move(value_));
    value_.reset();
    return taken;
  }

  std::mutex mutex_;
  bool resumed_ = false;
  bool taken_ = false;
  std::optional<T> value_;
  // Woken by the value; it stays in `value_`, so a wait cancelled meanwhile leaves it for the next.
  ParkedWaiter<T> waiter_;
};

}  // namespace foundation
