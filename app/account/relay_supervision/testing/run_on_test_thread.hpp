#pragma once
// For tests: runs one operation of the supervisor on an io_context that the test thread drives, bounded
// by a generous limit that only a broken supervisor or relay runs into.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <stdexcept>

#include "foundation/concurrency/deadline.hpp"

namespace wayfern::testing {

template <typename T>
T runOnTestThread(boost::asio::io_context& io, foundation::Clock& clock, std::chrono::milliseconds limit,
                  boost::asio::awaitable<T> operation) {
  auto future = boost::asio::co_spawn(io, foundation::withTimeout(clock, limit, std::move(operation)),
                                      boost::asio::use_future);
  io.restart();
  while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) io.run_one();
  auto result = future.get();
  if (!result) throw std::runtime_error("a wait ran into its limit");
  return std::move(*result);
}

}  // namespace wayfern::testing
