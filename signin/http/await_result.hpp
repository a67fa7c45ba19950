#pragma once
// Runs an asynchronous operation to its end on a private io_context and gives its result: how blocking
// code (credential loading, token requests on the blocking threads) and tests wait for a request.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <optional>

#include "foundation/concurrency/kept_value.hpp"

namespace vaded_http_client {

template <typename T>
T await_result(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  // Spawned without a value: Asio's spawning code is shared by every result type, and T needs no default
  // constructor.
  std::optional<T> result;
  auto finished =
      boost::asio::co_spawn(io, foundation::keepValue(std::move(operation), &result), boost::asio::use_future);
  io.run();
  finished.get();
  return std::move(*result);
}

}  // namespace vaded_http_client
