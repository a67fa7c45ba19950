#include "foundation/concurrency/system_clock.hpp"

#include <sys/timerfd.h>

#include <cerrno>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace foundation {

Clock::TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

ContinuousClock::time_point SystemClock::continuousNow() const { return ContinuousClock::now(); }

boost::asio::awaitable<void> SystemClock::sleepUntil(TimePoint deadline) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, deadline);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

boost::asio::awaitable<void> SystemClock::sleepUntilContinuous(ContinuousClock::time_point deadline) {
  if (ContinuousClock::now() >= deadline) co_return;
  const int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer < 0) throw boost::system::system_error(errno, boost::system::system_category(), "timerfd_create");
  // Owns the descriptor from here on, whatever happens.
  boost::asio::posix::stream_descriptor expiry(co_await boost::asio::this_coro::executor, timer);
  const auto sinceBoot = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceBoot);
  itimerspec setting{};
  setting.it_value.tv_sec = seconds.count();
  setting.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceBoot - seconds).count();
  if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &setting, nullptr) != 0) {
    throw boost::system::system_error(errno, boost::system::system_category(), "timerfd_settime");
  }
  co_await expiry.async_wait(boost::asio::posix::descriptor_base::wait_read, boost::asio::use_awaitable);
}

}  // namespace foundation
