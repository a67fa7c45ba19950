#pragma once
// Tests start an awaitable on an executor and collect its value or exception from a std::future, or
// leave it running on its own. `co_spawn` compiles Asio's spawning chain once per value type; here
// only a small coroutine (and a std::promise) are per value type, and the spawning is compiled once,
// for void.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/concurrency/spawned_task.hpp"

namespace foundation::testing {

template <typename T>
boost::asio::awaitable<void> settleFromAwaitable(boost::asio::awaitable<T> operation,
                                                 std::shared_ptr<std::promise<T>> result) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(operation);
      result->set_value();
    } else {
      // Named first, so the operation's frame is gone before the test sees the value.
      T value = co_await std::move(operation);
      result->set_value(std::move(value));
    }
  } catch (...) {
    result->set_exception(std::current_exception());
  }
}

inline void spawnSettling(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> settling,
                          boost::asio::cancellation_slot cancellation) {
  foundation::spawnTask(executor, std::move(settling), "test awaitable", cancellation);
}

// Starts `operation` on `executor`; a signal whose slot is given cancels it.
template <typename T>
std::future<T> futureOfAwaitable(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation,
                                 boost::asio::cancellation_slot cancellation = {}) {
  auto result = std::make_shared<std::promise<T>>();
  auto future = result->get_future();
  spawnSettling(executor, settleFromAwaitable(std::move(operation), std::move(result)), cancellation);
  return future;
}

template <typename T>
boost::asio::awaitable<void> dropValue(boost::asio::awaitable<T> operation) {
  co_await std::move(operation);
}

// Starts `operation` on `executor` with nothing waiting for its end; what escapes it is reported
// (foundation/concurrency/spawned_task.hpp).
template <typename T>
void startDetached(const boost::asio::any_io_executor& executor, boost::asio::awaitable<T> operation) {
  spawnSettling(executor, dropValue(std::move(operation)), {});
}

// Runs `operation` on a test's io_context until the context has no more work, and gives its result.
template <typename T>
T runToEnd(boost::asio::io_context& io, boost::asio::awaitable<T> operation) {
  auto result = futureOfAwaitable(io.get_executor(), std::move(operation));
  io.restart();
  io.run();
  return result.get();
}

}  // namespace foundation::testing
