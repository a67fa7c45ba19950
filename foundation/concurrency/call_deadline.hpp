#pragma once
// The deadline of the call a task serves, for the blocking waits made on its behalf. A caller that must
// answer by a time binds it around the call (`withCallDeadline`); the blocking pool carries it to the
// thread that runs the call's blocking work (BlockingExecutor::run), where a wait for a peer (an X
// reply, a bus call) reads it (`blockingCallDeadline`) and waits no later. A call whose caller has gone
// at its deadline then gives its thread back by that deadline, however stuck the peer is.
//
//   auto serving = withCallDeadline(std::chrono::steady_clock::now() + timeout, router.route(request));
//   auto reply = co_await std::move(serving);
//   ... on the pool, deep inside the route:
//   const auto until = withinBlockingCallDeadline(std::chrono::steady_clock::now() + kServerTimeout);
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include <chrono>
#include <optional>

#include "foundation/concurrency/task_local.hpp"

namespace foundation {

using CallDeadline = std::chrono::steady_clock::time_point;

namespace detail {
inline constexpr TaskLocal<CallDeadline> boundCallDeadline;
}  // namespace detail

// The deadline bound around the task running on `executor`; nothing outside every binding.
inline std::optional<CallDeadline> callDeadlineOn(const boost::asio::any_io_executor& executor) {
  return detail::boundCallDeadline.valueOn(executor);
}

// `executor` carrying `deadline`, or the deadline it carries when that comes first: for a task spawned
// to serve a call, which then runs under it without a binding of its own.
boost::asio::any_io_executor executorWithCallDeadline(const boost::asio::any_io_executor& executor, CallDeadline deadline);

// Awaits `body` (made for this call) under `deadline`, or under the caller's own when that comes first.
template <typename R>
boost::asio::awaitable<R> withCallDeadline(CallDeadline deadline, boost::asio::awaitable<R> body) {
  const auto outer = callDeadlineOn(co_await boost::asio::this_coro::executor);
  if (outer && *outer < deadline) deadline = *outer;
  // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
  auto bound = detail::boundCallDeadline.withValue(deadline, std::move(body));
  co_return co_await std::move(bound);
}

// On a thread running blocking work for a call: the deadline of that call; nothing elsewhere.
std::optional<CallDeadline> blockingCallDeadline() noexcept;
// The earlier of `deadline` and the deadline of the blocking call running on this thread.
CallDeadline withinBlockingCallDeadline(CallDeadline deadline) noexcept;

// The blocking call deadline of this thread while it lives (nothing: none); the one before it after.
class BlockingCallDeadlineScope {
 public:
  explicit BlockingCallDeadlineScope(std::optional<CallDeadline> deadline) noexcept;
  ~BlockingCallDeadlineScope();
  BlockingCallDeadlineScope(const BlockingCallDeadlineScope&) = delete;
  BlockingCallDeadlineScope& operator=(const BlockingCallDeadlineScope&) = delete;

 private:
  std::optional<CallDeadline> previous_;
};

}  // namespace foundation
