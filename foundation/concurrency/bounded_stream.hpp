#pragma once
// BoundedStream<T>: an asynchronous stream from any number of producers (any thread) to one consuming
// coroutine, with a buffering policy that fixes what happens when the consumer falls behind:
// `StreamBuffering::all()` keeps everything, `newest(n)` keeps the newest n values and drops the
// oldest, `newestOnly()` is newest(1). `yield(value)` never blocks and says whether it dropped a value.
// A value yielded while the consumer is waiting goes straight to it and never counts against the
// buffer. `finish()` ends the stream once the buffered values are consumed; `next()` then gives
// std::nullopt. Cancelling the consumer ends its `next()` with `operation_aborted` and loses nothing:
// a later `next()` carries on. One `next()` at a time (a second concurrent one aborts); the stream must
// outlive its consumer, so producers and consumer usually share it through a std::shared_ptr.
//
//   auto updates = std::make_shared<BoundedStream<Status>>(StreamBuffering::newestOnly());
//   watcher.onChange([updates](Status s) { updates->yield(std::move(s)); });  // any thread
//   while (auto status = co_await updates->next()) show(*status);
#include "foundation/concurrency/parked_waiter.hpp"
#include "foundation/contract/contract_violation.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace foundation {

class StreamBuffering {
 public:
  static constexpr StreamBuffering all() { return StreamBuffering(std::nullopt); }
  // `count` must be at least 1; 0 is misuse and aborts.
  static StreamBuffering newest(std::size_t count);
  static constexpr StreamBuffering newestOnly() { return StreamBuffering(1); }

  // How many values the buffer keeps; nullopt when unbounded.
  constexpr std::optional<std::size_t> limit() const { return limit_; }

 private:
  constexpr explicit StreamBuffering(std::optional<std::size_t> limit) : limit_(limit) {}
  std::optional<std::size_t> limit_;
};

enum class YieldResult {
  enqueued,        // nothing was lost
  droppedOldest,   // the buffer was full: its oldest value was dropped to make room
  streamFinished,  // the stream had finished: this value was dropped
};

template <typename T>
class BoundedStream {
 public:
  explicit BoundedStream(StreamBuffering buffering) : limit_(buffering.limit()) {}
  BoundedStream(const BoundedStream&) = delete;
  BoundedStream& operator=(const BoundedStream&) = delete;

  // Thread-safe, never blocks.
  YieldResult yield(T value) {
    std::unique_lock lock(mutex_);
    if (finished_) return YieldResult::streamFinished;
    if (consumer_.isParked()) {
      auto wakeUp = consumer_.handOver(std::move(value));
      lock.unlock();
      std::move(wakeUp).run();
      return YieldResult::enqueued;
    }
    buffer_.push_back(std::move(value));
    if (limit_ && buffer_.size() > *limit_) {
      buffer_.pop_front();
      return YieldResult::droppedOldest;
    }
    return YieldResult::enqueued;
  }

  // Thread-safe; later calls do nothing.
  void finish() {
    std::unique_lock lock(mutex_);
    finished_ = true;
    auto wakeUp = consumer_.wake();
    lock.unlock();
    std::move(wakeUp).run();
  }

  // The next value in yield order, or std::nullopt once finished and drained.
  boost::asio::awaitable<std::optional<T>> next() {
    std::optional<T> value;
    if (takeReady(value)) co_return value;
    co_await consumer_.park(mutex_, [this] {
      if (consumer_.isWaiting()) contractViolation("BoundedStream allows one next() at a time");
      return buffer_.empty() && !finished_;
    });
    // Handed a value, or woken by the finish or by what came before it parked; nobody else consumes.
    takeReady(value);
    co_return value;
  }

 private:
  // True when there is an answer: `value` set, or left empty because the stream is over.
  bool takeReady(std::optional<T>& value) {
    std::lock_guard lock(mutex_);
    // A value handed over came before anything buffered behind it.
    if (auto handedOver = consumer_.takeHandedOver()) {
      value = std::move(handedOver);
      return true;
    }
    if (!buffer_.empty()) {
      value.emplace(std::move(buffer_.front()));
      buffer_.pop_front();
      return true;
    }
    return finished_;
  }

  const std::optional<std::size_t> limit_;
  std::mutex mutex_;
  std::deque<T> buffer_;
  bool finished_ = false;
  ParkedWaiter<T> consumer_;
};

}  // namespace foundation
