#pragma once
// Runs an asynchronous operation to its end on a private io_context and gives its result: how blocking
// code (credential loading, token requests on the blocking threads) and tests wait for a request.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <optional>

namespace vaded_http_client {

// Through an optional the caller owns: a spawned coroutine's value would have to be default-constructible,
// and a spawned coroutine without a value shares Asio's spawning machinery across every result type.
template <typename T>
boost::asio::awaitable<void> store_result(boost::asio::awaitable<T> operation, std::optional<T>& result) {
  result.emplace(co_await std::move(operation));
}

template <typename T>
T await_result(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  std::optional<T> result;
  auto finished = boost::asio::co_spawn(io, store_result(std::move(operation), result), boost::asio::use_future);
  io.run();
  finished.get();
  return std::move(*result);
}

}  // namespace vaded_http_client
