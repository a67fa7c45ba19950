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

#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"

namespace foundation::testing {

class MainContextDriver : public boost::asio::io_context {
 public:
  // Runs the context until `condition` holds; false once `limit` passed first.
  bool runUntil(const std::function<bool()>& condition, std::chrono::steady_clock::duration step,
                std::chrono::steady_clock::duration limit = kWaitLimit) {
    return runIoContextUntil(*this, condition, limit, step);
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

  // Runs the context until no work is left on it: every handler run, every coroutine started on it ended.
  // False once `limit` passed first.
  bool runUntilIdle(std::chrono::steady_clock::duration limit = kWaitLimit) {
    restart();
    run_for(limit);
    return stopped();
  }

  // Destroys what is still queued on the context, suspended coroutines among it, without running it: what
  // they hold goes now, while the owners of its parts (another context's strands) still exist. The context
  // runs nothing after.
  void discardPending() { shutdown(); }
};

}  // namespace foundation::testing
