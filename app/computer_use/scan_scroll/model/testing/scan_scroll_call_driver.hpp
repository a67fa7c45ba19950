#pragma once
// A test's scan-scroll call driven to its end: the fixture's step (run what is ready, move the virtual
// clock) repeats until the call's value is there. A call still running at its limit is cancelled and
// driven on until it has ended, and only then reported: its frame, and the blocking calls it awaits on
// the pool, use the fixture's members, which the failed test would otherwise destroy under them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::testing {

struct ScanScrollCallDriver {
  // Room for a loaded machine: the fixtures' calls take well under a second of real time idle.
  static constexpr std::chrono::seconds kLimit{60};
  // What a cancelled call may still take: the blocking calls it awaits run to their own ends.
  static constexpr std::chrono::seconds kEndAfterCancellation{60};

  using Step = std::function<void()>;

  // True once `outcome` is ready; false when `until` came first.
  template <class T>
  static bool stepUntil(std::future<T>& outcome, const Step& step, std::chrono::steady_clock::time_point until) {
    while (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() >= until) return false;
      step();
    }
    return true;
  }

  // Runs `operation` on `executor` until it ends, by `deadline` or else cancelled; a signal whose slot
  // is given cancels it too. A call past its deadline throws once it has ended.
  template <class T>
  static T run(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation, const Step& step,
               std::chrono::steady_clock::time_point deadline, boost::asio::cancellation_slot cancellation = {}) {
    boost::asio::cancellation_signal stop;
    if (cancellation.is_connected()) cancellation.assign([&stop](boost::asio::cancellation_type type) { stop.emit(type); });
    auto outcome = foundation::testing::futureOfAwaitable(executor, std::move(operation), stop.slot());
    const bool ended = stepUntil(outcome, step, deadline);
    if (!ended) {
      stop.emit(boost::asio::cancellation_type::terminal);
      if (!stepUntil(outcome, step, std::chrono::steady_clock::now() + kEndAfterCancellation)) {
        // Going on would free what the call still uses.
        std::fputs("scan-scroll test: a call past its limit did not end after its cancellation\n", stderr);
        std::abort();
      }
    }
    if (cancellation.is_connected()) cancellation.clear();
    if (!ended) throw std::runtime_error("the call did not end by its limit; it was cancelled and has ended");
    return outcome.get();
  }
};

}  // namespace wayfern::testing
