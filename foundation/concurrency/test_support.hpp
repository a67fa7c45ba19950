#pragma once
// Shared by the concurrency tests: look at how a coroutine spawned with `use_future` ended, without
// blocking (a zero wait_for only reads the state), and keep a polled io_context going.
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <chrono>
#include <future>

namespace foundation::test_support {

// Keeps an io_context that a test drives with poll() from stopping when it runs out of work between
// polls (a stopped context ignores poll() until restart()). A test that calls run() must not hold one.
using PollGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

template <typename T>
bool isReady(const std::future<T>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// True when the coroutine ended with the Asio cancellation exception.
template <typename T>
bool endedCancelled(std::future<T>& future) {
  try {
    future.get();
  } catch (const boost::system::system_error& failure) {
    return failure.code() == boost::asio::error::operation_aborted;
  }
  return false;
}

}  // namespace foundation::test_support
