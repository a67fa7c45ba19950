#include "foundation/concurrency/system_clock.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace foundation {

Clock::TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

ContinuousClock::time_point SystemClock::continuousNow() const { return ContinuousClock::now(); }

boost::asio::awaitable<void> SystemClock::sleepUntil(TimePoint deadline) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, deadline);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace foundation
