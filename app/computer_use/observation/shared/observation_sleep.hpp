#pragma once
// A sleep of the action observation on the injected clock that the awaiting task's cancellation ends
// early, answered as a value so the caller can still tear down what it set up.
#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// False when the task was cancelled before or during the sleep. The caller's coroutine must have
// switched off throwing on cancellation (`this_coro::throw_if_cancelled(false)`) to await more after it.
boost::asio::awaitable<bool> observationSleepUntil(foundation::Clock& clock, foundation::Clock::TimePoint deadline);

}  // namespace wayfern
