#pragma once
// untilStopRequested: an awaitable that completes once a stop is requested of a std::stop_token, from
// whatever thread asks, so a coroutine can race a stop against its other waits:
//
//   auto first = co_await (waitUntilReadable(exitWatch) || untilStopRequested(stop));
//
// It completes at once when the stop was requested before; with a token that can never be stopped it
// waits until the awaiting coroutine is cancelled (`operation_aborted`).
#include <boost/asio/awaitable.hpp>

#include <stop_token>

namespace foundation {

boost::asio::awaitable<void> untilStopRequested(std::stop_token token);

}  // namespace foundation
