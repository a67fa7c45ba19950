#pragma once
// EnablementDriving: runs a preparation to its end in a test, on a strand of an io_context of its own
// and a virtual clock: the clock moves only while the preparation sleeps, in small steps, and between them
// the context waits (briefly, in real time) for the blocking executor's answers.
#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <cstdlib>
#include <future>

#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

struct EnablementDriving {
  // Before the clock: sleepers must not outlive their context.
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
  boost::asio::strand<boost::asio::io_context::executor_type> strand = boost::asio::make_strand(io);
  foundation::VirtualClock clock;
  // The virtual time one step moves.
  std::chrono::milliseconds step{10};

  static constexpr int kStepLimit = 20000;

  template <typename T>
  static bool isReady(const std::future<T>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // Runs what is ready; then moves the clock one step when something sleeps on it, else waits briefly
  // for an answer of the blocking executor. Nothing runs while the clock moves, so no call a woken
  // coroutine starts on the blocking executor (which may take the target's latency off the same clock)
  // races the step; the step is shorter than any sleep of the wait, so no tick is skipped.
  void driveStep() {
    io.poll();
    if (clock.pendingSleeperCount() > 0) {
      clock.advance(step);
      io.poll();
    } else {
      io.run_one_for(std::chrono::milliseconds(5));
    }
  }

  template <typename T>
  std::future<T> start(boost::asio::awaitable<T> operation) {
    // On a strand, as actors run: blocking there stops a debug build.
    return boost::asio::co_spawn(strand, std::move(operation), boost::asio::use_future);
  }

  // Drives until `future` is ready; a preparation that never ends fails the test.
  template <typename T>
  T finish(std::future<T>& future) {
    for (int steps = 0; steps < kStepLimit; ++steps) {
      if (isReady(future)) return future.get();
      driveStep();
    }
    ADD_FAILURE() << "the preparation did not end";
    std::abort();
  }

  // Drives until `future` is ready or the clock reads `until`, whichever comes first.
  template <typename T>
  void driveUntil(std::future<T>& future, foundation::Clock::TimePoint until) {
    for (int steps = 0; steps < kStepLimit && clock.now() < until && !isReady(future); ++steps) driveStep();
  }

  template <typename T>
  T runToEnd(boost::asio::awaitable<T> operation) {
    auto future = start(std::move(operation));
    return finish(future);
  }
};

}  // namespace wayfern::testing
