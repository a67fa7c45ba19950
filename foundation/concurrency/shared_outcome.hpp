#pragma once
// SharedOutcome<T>: the result of one piece of work, awaited by any number of coroutines. The first
// caller of a single-flight operation creates it and starts the work; later callers await the same
// outcome instead of starting the work again. `resolve` delivers the value once (later calls are
// ignored); `wait()` may start before or after it. Thread-safe.
//
//   if (!cleanup_) { cleanup_ = std::make_shared<SharedOutcome<Result>>(); start(cleanup_); }
//   auto outcome = cleanup_;
//   Result result = co_await outcome->wait();
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/one_shot.hpp"

namespace foundation {

template <typename T>
class SharedOutcome {
 public:
  SharedOutcome() = default;
  SharedOutcome(const SharedOutcome&) = delete;
  SharedOutcome& operator=(const SharedOutcome&) = delete;

  void resolve(T value) {
    std::vector<std::shared_ptr<OneShot<T>>> waiters;
    {
      std::lock_guard lock(mutex_);
      if (value_) return;
      value_.emplace(std::move(value));
      waiters.swap(waiters_);
    }
    for (const auto& waiter : waiters) waiter->resume(*value_);
  }

  bool resolved() const {
    std::lock_guard lock(mutex_);
    return value_.has_value();
  }

  // Cancelling a waiter ends only its own wait.
  boost::asio::awaitable<T> wait() {
    auto waiter = std::make_shared<OneShot<T>>();
    {
      std::lock_guard lock(mutex_);
      if (value_) co_return *value_;
      waiters_.push_back(waiter);
    }
    co_return co_await waiter->wait();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
  std::vector<std::shared_ptr<OneShot<T>>> waiters_;
};

}  // namespace foundation
