#pragma once
// BlockingExecutor: a small pool of threads for the calls that block (file hashing, a bounded read of a
// pipe, a rewrite of files), so that no strand an actor shares ever waits for them. An actor awaits
// `run(call)`: its strand is free meanwhile, other calls to it run, and state read before the await is
// checked again after it, as after any await.
//
//   auto hashing = blocking.run([path] { return sha256OfFile(path); });
//   auto digest = co_await std::move(hashing);
//
// (The call is made apart from its await: g++ 12 destroys a lambda temporary inside a co_await
// expression twice.)
//
// The call runs under the deadline bound around the awaiting task (call_deadline.hpp): its waits for
// peers end by then.
//
// The call runs to its end whatever happens to the awaiting coroutine: cancelling that coroutine does
// not cut the wait short (nor is it passed on: Asio would pass it to the pool through a pointer into
// the coroutine's cancellation slot, which may be freed by then), so a call must bound itself (every blocking call has a deadline or a size
// limit of its own). The call must not touch the actor's state: capture by value what it reads, or what
// the awaiting coroutine keeps alive. Its exception reaches the awaiting coroutine. The pool outlives
// the actors that use it; its destructor waits for the calls under way, so destroy it before the
// io_contexts its callers run on. Once a call has handed its caller back, the pool keeps nothing of the
// caller's context: a caller may end its own context as soon as the call has returned.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>


namespace foundation {

class BlockingExecutor {
 public:
  explicit BlockingExecutor(std::size_t threadCount = 2);
  BlockingExecutor(const BlockingExecutor&) = delete;
  BlockingExecutor& operator=(const BlockingExecutor&) = delete;
  ~BlockingExecutor();

  template <typename Call>
  boost::asio::awaitable<std::invoke_result_t<Call&>> run(Call call) {
    using Result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<Result>) {
      return callOnPool(PoolCall(std::move(call)), pool_.get_executor());
    } else {
      return valueFromPool<Result>(std::move(call), pool_.get_executor());
    }
  }

  // Runs `call` on the pool without awaiting it, for work whose end its owner follows itself (a
  // coalesced write of a store, say). The call must not throw; the destructor waits for it too.
  template <typename Call>
  void post(Call call) {
    boost::asio::post(pool_, std::move(call));
  }

 private:
  using PoolExecutor = boost::asio::thread_pool::executor_type;
  using PoolCall = std::move_only_function<void()>;

  // Untyped and out of line: the hand-over between the threads is compiled once, not once per call.
  static boost::asio::awaitable<void> callOnPool(PoolCall call, PoolExecutor pool);

  template <typename Result, typename Call>
  static boost::asio::awaitable<Result> valueFromPool(Call call, PoolExecutor pool) {
    // In this frame, which waits for the call: the pool writes it before it hands the caller back.
    std::optional<Result> value;
    auto calling = callOnPool([&value, &call] { value.emplace(call()); }, pool);
    co_await std::move(calling);
    co_return std::move(*value);
  }

  boost::asio::thread_pool pool_;
};

}  // namespace foundation
