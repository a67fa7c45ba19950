#pragma once
// For tests: runs an asynchronous operation to its end on a private io_context and gives its result.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

namespace vaded_http_client::testing {

template <typename T>
T await_result(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.run();
  return future.get();
}

}  // namespace vaded_http_client::testing
