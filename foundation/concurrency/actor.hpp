#pragma once
// Actor: base of a class whose state is touched only on its own strand. Each public async method
// returns `boost::asio::awaitable<T>` and runs its body on the strand through `onStrand`, so calls
// from any number of coroutines and threads are serialised, and calls start in the order they are
// awaited. Like any actor, it is reentrant: while a body is suspended at a `co_await`, other calls run,
// so state read before an await may have changed after it. Re-check it, or finish the update before
// awaiting. Bodies run after the method returns: capture arguments by value, and keep the actor alive
// until its calls end (its owner usually holds it and the tasks that call it).
//
//   class Counter : public Actor {
//    public:
//     explicit Counter(boost::asio::any_io_executor executor) : Actor(std::move(executor)) {}
//     boost::asio::awaitable<int> add(int n) {
//       return onStrand([this, n]() -> boost::asio::awaitable<int> { co_return total_ += n; });
//     }
//    private:
//     int total_ = 0;  // strand only
//   };
//
// Cancelling the caller cancels the body (at its next cancellable await); an exception from the body
// reaches the caller.
//
// Every actor has a strand of its own on the underlying executor: given another actor's strand, it
// builds its strand beside that one, never inside it, so no actor's wait can hold up another.
// Blocking calls never run on a strand (see blocking_executor.hpp). Private helpers that only a body
// may call begin with `requireOwnStrand()`, which in debug builds stops the application with a message
// naming the helper when it runs anywhere else.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <source_location>
#include <type_traits>
#include <utility>

#include "foundation/concurrency/kept_value.hpp"

namespace foundation {

class Actor {
 public:
  using Strand = boost::asio::strand<boost::asio::any_io_executor>;

  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  const Strand& strand() const noexcept { return strand_; }

 protected:
  explicit Actor(const boost::asio::any_io_executor& executor);
  ~Actor() = default;

  // Runs `body()` (a callable returning an awaitable) on the strand; awaiting the result awaits it.
  template <typename Body>
  auto onStrand(Body body) const {
    using Value = typename AwaitedValue<std::invoke_result_t<Body&>>::type;
    auto run = runBody<Value>(std::move(body));
    if constexpr (std::is_void_v<Value>) {
      return callOnStrand(std::move(run), strand_);
    } else {
      return detail::spawnKeepingValue(&Actor::callOnStrand, std::move(run), strand_);
    }
  }

  bool onOwnStrand() const noexcept { return strand_.running_in_this_thread(); }

  // In debug builds, aborts with a message naming the caller unless it runs on the strand.
  void requireOwnStrand(std::source_location caller = std::source_location::current()) const {
#ifndef NDEBUG
    if (!onOwnStrand()) abortOffStrand(caller);
#else
    (void)caller;
#endif
  }

 private:
  [[noreturn]] static void abortOffStrand(const std::source_location& caller);

  template <typename Awaitable>
  struct AwaitedValue;
  template <typename T, typename Executor>
  struct AwaitedValue<boost::asio::awaitable<T, Executor>> {
    using type = T;
  };

  // Void-typed and out of line: Asio's spawning and cancellation machinery is compiled once, not once per
  // value type (a valued body keeps its value aside, see kept_value.hpp). The body runs on the strand with
  // the caller's cancellation (forwarded_call.hpp) and task-local values (task_local.hpp).
  static boost::asio::awaitable<void> callOnStrand(boost::asio::awaitable<void> body, Strand strand);

  // Holds `body` (and what it captured) until the call it makes has ended.
  template <typename T, typename Body>
  static boost::asio::awaitable<T> runBody(Body body) {
    co_return co_await body();
  }

  Strand strand_;
};

}  // namespace foundation
