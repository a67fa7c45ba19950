#pragma once
// For the settings tests: runs one asynchronous operation on a test's io_context to its end.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace wayfern::testing {

template <typename T>
T awaitResult(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.restart();
  io.run();
  return result.get();
}

}  // namespace wayfern::testing
