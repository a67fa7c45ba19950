#pragma once
// withDeadline / withTimeout: run an awaitable operation against a deadline on an injected Clock.
// Whichever ends first wins and the other is cancelled: an operation that finishes in time gives its
// value (its exception, if it threw, passes through) and the timer is cancelled; a deadline that passes
// first cancels the operation, waits for it to unwind, and gives `DeadlineExceeded`. A deadline already
// passed fails at once without starting the operation. If the caller itself is cancelled, the
// cancellation passes through as usual (`operation_aborted`), never as DeadlineExceeded. The operation
// runs as a child coroutine on the caller's executor and must honour cancellation, as every wait here
// does.
//
//   auto reply = co_await withTimeout(clock, std::chrono::seconds(300), peer.ask(question));
//   if (!reply) co_return std::unexpected(Failure::timedOut);
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/kept_value.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <expected>
#include <optional>
#include <type_traits>
#include <utility>

namespace foundation {

struct DeadlineExceeded {
  Clock::TimePoint deadline;

  friend bool operator==(const DeadlineExceeded&, const DeadlineExceeded&) = default;
};

template <typename T>
using DeadlineResult = std::expected<T, DeadlineExceeded>;

namespace detail {

// True when `operation` ended (its exception passes through) before `deadline`; false when the deadline
// came first or had already passed. Void-typed and out of line: Asio's spawning and grouping machinery is
// compiled once, not once per value type.
boost::asio::awaitable<bool> endsBeforeDeadline(Clock& clock, Clock::TimePoint deadline,
                                                boost::asio::awaitable<void> operation);

}  // namespace detail

template <typename T>
boost::asio::awaitable<DeadlineResult<T>> withDeadline(Clock& clock, Clock::TimePoint deadline,
                                                       boost::asio::awaitable<T> operation) {
  if constexpr (std::is_void_v<T>) {
    auto race = detail::endsBeforeDeadline(clock, deadline, std::move(operation));
    if (!co_await std::move(race)) co_return std::unexpected(DeadlineExceeded{deadline});
    co_return DeadlineResult<T>();
  } else {
    std::optional<T> value;
    auto race = detail::endsBeforeDeadline(clock, deadline, keepValue(std::move(operation), &value));
    if (!co_await std::move(race)) co_return std::unexpected(DeadlineExceeded{deadline});
    co_return DeadlineResult<T>(std::in_place, std::move(*value));
  }
}

// The timeout counts from when the result is awaited.
template <typename T>
boost::asio::awaitable<DeadlineResult<T>> withTimeout(Clock& clock, Clock::Duration timeout,
                                                      boost::asio::awaitable<T> operation) {
  co_return co_await withDeadline(clock, clock.now() + timeout, std::move(operation));
}

}  // namespace foundation
