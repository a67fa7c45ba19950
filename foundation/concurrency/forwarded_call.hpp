#pragma once
// Awaiting a coroutine spawned on another executor, with the caller's cancellation forwarded safely: the
// caller's cancellation reaches the body only while the body runs. Asio's own forwarding to a coroutine
// on another executor posts a pointer into the caller's cancellation slot, which the caller frees as soon
// as the call has ended and it awaits something else; so the forwarding here owns what it emits on, and
// emits on the body's executor only before the body has ended. The body's executor must be a strand or
// single-threaded (actors' strands, the main context, a bound task-local call on its caller's executor).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <type_traits>
#include <utility>

#include "foundation/concurrency/kept_value.hpp"

namespace foundation {
namespace detail {

boost::asio::awaitable<void> awaitOnExecutor(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body);
// The same, the body first, as a valued spawn hands it over.
boost::asio::awaitable<void> awaitBodyOnExecutor(boost::asio::awaitable<void> body, boost::asio::any_io_executor executor);

}  // namespace detail

// Runs `body` on `executor` and gives what it ends with: the one way to await a coroutine on another
// executor (in place of `co_spawn(executor, body, use_awaitable)`). A cancellation of the caller after
// the body has ended, or before it began, reaches no frame of it.
template <typename T>
boost::asio::awaitable<T> awaitOn(boost::asio::any_io_executor executor, boost::asio::awaitable<T> body) {
  if constexpr (std::is_void_v<T>) {
    return detail::awaitOnExecutor(std::move(executor), std::move(body));
  } else {
    return detail::spawnKeepingValue(&detail::awaitBodyOnExecutor, std::move(body), std::move(executor));
  }
}

}  // namespace foundation
