#pragma once
// Clock: the one source of time for code that waits, polls, throttles or times out. Components take a
// `Clock&` instead of reading std::chrono or making timers themselves, so that tests can hand them a
// `VirtualClock` and run a 300-second deadline in milliseconds. Production code passes a `SystemClock`.
//
// `sleepUntil` / `sleepFor` are awaitables that honour Asio per-operation cancellation: when the
// awaiting coroutine is cancelled (its task is cancelled, or the sleep loses a race such as
// `withDeadline` or `awaitable_operators::operator||`), the sleep ends at once by throwing
// `boost::system::system_error` with `boost::asio::error::operation_aborted`, the Asio convention for
// cancellation inside coroutines. A deadline already passed completes without waiting.
//
//   boost::asio::awaitable<void> Poller::run(Clock& clock) {
//     for (;;) {
//       co_await checkOnce();
//       co_await clock.sleepFor(std::chrono::milliseconds(25));
//     }
//   }
#include "foundation/concurrency/continuous_clock.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>

namespace foundation {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;

  // Monotonic time: never jumps, stops while the machine sleeps.
  virtual TimePoint now() const = 0;
  // Time that keeps counting while the machine sleeps.
  virtual ContinuousClock::time_point continuousNow() const = 0;

  // Resumes the awaiting coroutine, on its own executor, once `now() >= deadline`.
  virtual boost::asio::awaitable<void> sleepUntil(TimePoint deadline) = 0;
  // Counted from when it is awaited, not from when the awaitable was made.
  boost::asio::awaitable<void> sleepFor(Duration duration) { co_await sleepUntil(now() + duration); }
  // Until a continuous instant, counting the time the machine sleeps. This default sleeps on the
  // monotonic clock and measures the remainder again after each wake-up, so a machine sleep during it
  // makes it late; the system clock overrides it with a timer on the continuous clock itself.
  virtual boost::asio::awaitable<void> sleepUntilContinuous(ContinuousClock::time_point deadline) {
    for (auto current = continuousNow(); current < deadline; current = continuousNow()) {
      co_await sleepFor(std::chrono::duration_cast<Duration>(deadline - current));
    }
  }
};

}  // namespace foundation
