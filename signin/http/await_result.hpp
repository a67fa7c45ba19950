#pragma once
// Runs an asynchronous operation to its end on a private io_context and gives its result: how blocking
// code (credential loading, token requests on the blocking threads) and tests wait for a request.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <optional>

namespace vaded_http_client {

template <typename T>
T await_result(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  // Through an optional: a spawned coroutine's value must be default-constructible.
  auto wrapped = [](boost::asio::awaitable<T> inner) -> boost::asio::awaitable<std::optional<T>> {
    co_return std::optional<T>(co_await std::move(inner));
  };
  auto future = boost::asio::co_spawn(io, wrapped(std::move(operation)), boost::asio::use_future);
  io.run();
  return std::move(*future.get());
}

}  // namespace vaded_http_client
