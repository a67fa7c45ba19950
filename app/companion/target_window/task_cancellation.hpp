#pragma once
// Whether the task awaiting the target-window work was cancelled, for the checks the work makes between
// its steps. Each operation first turns off Asio's throwing on a cancelled await
// (`this_coro::throw_if_cancelled(false)`), so a cancellation ends it with its `cancelled` failure.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

inline boost::asio::awaitable<bool> targetWorkCancelled() {
  co_return foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
}

}  // namespace wayfern
