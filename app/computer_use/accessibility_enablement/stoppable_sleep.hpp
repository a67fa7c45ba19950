#pragma once
// A sleep on the injected clock that a stop request ends early.
#include <stop_token>

#include <boost/asio/awaitable.hpp>

#include "foundation/concurrency/clock.hpp"

namespace wayfern {

// False when the stop came first (or had come already).
boost::asio::awaitable<bool> sleepUnlessStopped(foundation::Clock& clock, foundation::Clock::Duration duration,
                                                std::stop_token stop);

}  // namespace wayfern
