#pragma once
// Awaiting a coroutine spawned on another executor, with the caller's cancellation forwarded safely: the
// caller's cancellation reaches the body only while the body runs. Asio's own forwarding to a coroutine
// on another executor posts a pointer into the caller's cancellation slot, which the caller frees as soon
// as the call has ended and it awaits something else; so the forwarding here owns what it emits on, and
// emits on the body's executor only before the body has ended. The body's executor must be a strand or
// single-threaded (actors' strands, a bound task-local call on its caller's executor).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace foundation::detail {

boost::asio::awaitable<void> awaitOnExecutor(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body);

}  // namespace foundation::detail
