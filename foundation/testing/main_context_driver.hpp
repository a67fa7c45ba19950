#pragma once
// A test's own main thread: an io_context that the test runs in short steps until what it waits for
// holds, so operations of a main-thread object can be started, driven and collected from the test body.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

namespace foundation::testing {

class MainContextDriver : public boost::asio::io_context {
 public:
  // Runs the context until `condition` holds; false once `limit` passed first.
  bool runUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration step,
                std::chrono::steady_clock::duration limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      restart();
      run_for(step);
    }
    return true;
  }

  // Starts `operation` on the context; `runUntil` or `finish` drives it.
  template <class T>
  std::future<T> begin(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(*this, std::move(operation), boost::asio::use_future);
  }
  template <class T>
  T finish(std::future<T>& pending, std::chrono::steady_clock::duration step) {
    if (!runUntil([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, step)) {
      throw std::runtime_error("the operation on the test's main context did not end");
    }
    return pending.get();
  }
};

}  // namespace foundation::testing
