#pragma once
// For tests whose work also runs off the test's io_context (the blocking executor, a desktop's reader
// thread): runs the io_context until `done`, waiting for that work in between; false when `timeout`
// passes first.
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>

namespace wayfern::testing {

inline bool runIoUntil(boost::asio::io_context& io, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    io.run_one_for(std::chrono::milliseconds(5));
  }
  io.poll();
  return true;
}

}  // namespace wayfern::testing
