#pragma once
// ChangeSignal: coroutines that wait for their owner's state to reach a condition (a command held back
// until a recovery moves on), woken each time the owner changes that state instead of looking again on a
// timer. The owner calls `notify()` after every change a waiter may care about; each waiter then checks
// its condition again on its own executor.
//
// A waiter checks its condition, then parks only if no change was signalled since it looked, so a
// change made while it goes to park is never missed. Every wait has a deadline on the injected clock;
// a cancellation of the waiting coroutine ends it with `operation_aborted` (thrown as
// `boost::system::system_error`). `notify` may be called from any thread; the signal must outlive its
// waiters, and destroying it drops those still parked without resuming them.
//
//   // waiter, on the owner's strand                     // owner, after changing the state
//   if (!co_await changed_.waitUntil(clock_, deadline,   route.recovery.reset();
//           [this] { return !recoveryRunning(); }))      changed_.notify();
//     co_return Failure::deadlineExceeded;
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/parked_handler.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace foundation {

class ChangeSignal {
 public:
  ChangeSignal() = default;
  ChangeSignal(const ChangeSignal&) = delete;
  ChangeSignal& operator=(const ChangeSignal&) = delete;

  // Wakes every waiter parked now; each looks at its condition again.
  void notify();

  // True once `ready()` holds; false when `deadline` passes with it still false. `ready` runs on the
  // caller's executor: at once, then after every `notify()`. A condition that holds at once wins over a
  // deadline already passed.
  boost::asio::awaitable<bool> waitUntil(Clock& clock, ContinuousClock::time_point deadline,
                                         std::move_only_function<bool()> ready);

 private:
  // Parks until the first `notify()` after the one counted in `seen`; at once if one came already.
  boost::asio::awaitable<void> nextChange(std::uint64_t seen);
  std::uint64_t changesSoFar() const;

  mutable std::mutex mutex_;
  std::uint64_t changes_ = 0;
  std::map<std::uint64_t, detail::ParkedHandler> parked_;
};

}  // namespace foundation
