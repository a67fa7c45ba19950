#pragma once
// withDeadline / withTimeout: run an awaitable operation against a deadline on an injected Clock.
// Whichever ends first wins and the other is cancelled: an operation that finishes in time gives its
// value (its exception, if it threw, passes through) and the timer is cancelled; a deadline that passes
// first cancels the operation, waits for it to unwind, and gives `DeadlineExceeded`. A deadline already
// passed fails at once without starting the operation. If the caller itself is cancelled, the
// cancellation passes through as usual (`operation_aborted`), never as DeadlineExceeded. The operation
// runs as a child coroutine on the caller's executor and must honour cancellation, as every wait here
// does; T must be default-constructible (an Asio co_spawn requirement).
//
//   auto reply = co_await withTimeout(clock, std::chrono::seconds(300), peer.ask(question));
//   if (!reply) co_return std::unexpected(Failure::timedOut);
#include "foundation/concurrency/clock.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <expected>
#include <tuple>
#include <type_traits>
#include <utility>

namespace foundation {

struct DeadlineExceeded {
  Clock::TimePoint deadline;

  friend bool operator==(const DeadlineExceeded&, const DeadlineExceeded&) = default;
};

template <typename T>
using DeadlineResult = std::expected<T, DeadlineExceeded>;

template <typename T>
boost::asio::awaitable<DeadlineResult<T>> withDeadline(Clock& clock, Clock::TimePoint deadline,
                                                       boost::asio::awaitable<T> operation) {
  if (clock.now() >= deadline) co_return std::unexpected(DeadlineExceeded{deadline});
  const auto executor = co_await boost::asio::this_coro::executor;
  // wait_for_one: the first to end decides, even by failing; the other is cancelled and awaited.
  auto results = co_await boost::asio::experimental::make_parallel_group(
                     boost::asio::co_spawn(executor, std::move(operation), boost::asio::deferred),
                     boost::asio::co_spawn(executor, clock.sleepUntil(deadline), boost::asio::deferred))
                     .async_wait(boost::asio::experimental::wait_for_one(), boost::asio::use_awaitable);
  const bool operationEndedFirst = std::get<0>(results)[0] == 0;
  if (operationEndedFirst) {
    if (const std::exception_ptr& failure = std::get<1>(results)) std::rethrow_exception(failure);
    if constexpr (std::is_void_v<T>) {
      co_return DeadlineResult<T>();
    } else {
      co_return DeadlineResult<T>(std::in_place, std::move(std::get<2>(results)));
    }
  }
  // A sleep ending in an error was cancelled, and only our caller's cancellation reaches it.
  const std::exception_ptr& sleepFailure = std::get<std::tuple_size_v<decltype(results)> - 1>(results);
  if (sleepFailure) std::rethrow_exception(sleepFailure);
  co_return std::unexpected(DeadlineExceeded{deadline});
}

// The timeout counts from when the result is awaited.
template <typename T>
boost::asio::awaitable<DeadlineResult<T>> withTimeout(Clock& clock, Clock::Duration timeout,
                                                      boost::asio::awaitable<T> operation) {
  co_return co_await withDeadline(clock, clock.now() + timeout, std::move(operation));
}

}  // namespace foundation
