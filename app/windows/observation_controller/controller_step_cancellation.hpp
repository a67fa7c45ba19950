#pragma once
// Inside a controller coroutine: whether the coroutine running the current step has been cancelled.
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/cancellation.hpp"

#define CONTROLLER_STEP_CANCELLED() foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)
