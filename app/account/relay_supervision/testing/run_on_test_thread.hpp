#pragma once
// For tests: runs one operation of the supervisor on an io_context that the test thread drives, bounded
// by a generous limit that only a broken supervisor or relay runs into. The limit is kept on the test
// thread rather than raced inside the context, so no deadline race is compiled per result type.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>

#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace wayfern::testing {

template <typename T>
T runOnTestThread(boost::asio::io_context& io, std::chrono::milliseconds limit, boost::asio::awaitable<T> operation) {
  auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
  io.restart();
  return foundation::testing::waitOnIoContext(io, std::move(future), limit, "a supervisor operation");
}

}  // namespace wayfern::testing
