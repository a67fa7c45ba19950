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
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/parked_handler.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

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
    auto waiter = detail::takeParked(waiter_);
    lock.unlock();
    if (waiter) std::move(*waiter).complete({});
    return true;
  }

  boost::asio::awaitable<T> wait() {
    if (auto ready = takeValue()) co_return std::move(*ready);
    const auto executor = co_await boost::asio::this_coro::executor;
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
        [this, &executor](auto handler) {
          park(detail::ParkedHandler(executor, detail::ParkedHandler::Handler(std::move(handler))));
        },
        boost::asio::use_awaitable);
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

  void park(detail::ParkedHandler waiter) {
    std::unique_lock lock(mutex_);
    if (waiter_) contractViolation("OneShot allows one waiter at a time");
    if (value_) {
      lock.unlock();
      std::move(waiter).complete({});
      return;
    }
    waiter.onCancel([this, id = waiter.id()](boost::asio::cancellation_type) { cancelWait(id); });
    waiter_.emplace(std::move(waiter));
  }

  void cancelWait(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    if (!waiter_ || waiter_->id() != id) return;
    auto waiter = detail::takeParked(waiter_);
    lock.unlock();
    std::move(*waiter).complete(boost::asio::error::operation_aborted);
  }

  std::mutex mutex_;
  bool resumed_ = false;
  bool taken_ = false;
  std::optional<T> value_;
  std::optional<detail::ParkedHandler> waiter_;
};

}  // namespace foundation
