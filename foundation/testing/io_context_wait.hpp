#pragma once
// For tests that drive an io_context by hand while background tasks keep it busy: runs it in short
// steps until one result is ready, and fails the test with `what` when the limit passes first.
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

namespace foundation::testing {

template <typename T>
T waitOnIoContext(boost::asio::io_context& io, std::future<T> result, std::chrono::steady_clock::duration limit,
                  const std::string& what) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (result.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
    io.run_one_for(10ms);
  }
  if (result.wait_for(0s) != std::future_status::ready) throw std::runtime_error(what + " never answered");
  return result.get();
}

// Runs `io` in steps of `step` until `condition` holds (checked between steps, on this thread); false
// when `limit` passes first.
inline bool runIoContextUntil(boost::asio::io_context& io, const std::function<bool()>& condition,
                              std::chrono::steady_clock::duration limit,
                              std::chrono::steady_clock::duration step = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    io.restart();
    io.run_for(step);
  }
  return true;
}

}  // namespace foundation::testing
