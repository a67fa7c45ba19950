#pragma once
// For tests: starts an operation on an executor and gives a future of its result. Each result type adds
// only a small coroutine that fills a promise; Asio's spawning machinery sees one detached coroutine
// without a value, so it is compiled once per test program instead of once per result type.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <future>
#include <type_traits>
#include <utility>

namespace wayfern::testing {

template <typename T>
boost::asio::awaitable<void> fulfilPromise(boost::asio::awaitable<T> operation, std::promise<T> promise) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(operation);
      promise.set_value();
    } else {
      promise.set_value(co_await std::move(operation));
    }
  } catch (...) {
    promise.set_exception(std::current_exception());
  }
}

template <typename T>
std::future<T> spawnWithFuture(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation) {
  std::promise<T> promise;
  auto future = promise.get_future();
  boost::asio::co_spawn(executor, fulfilPromise(std::move(operation), std::move(promise)), boost::asio::detached);
  return future;
}

// Runs the operation on a test's io_context until the context has no more work, and gives its result.
template <typename T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto result = spawnWithFuture(io.get_executor(), std::move(operation));
  io.restart();
  io.run();
  return result.get();
}

}  // namespace wayfern::testing
