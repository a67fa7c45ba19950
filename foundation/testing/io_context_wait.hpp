#pragma once
// For tests that drive an io_context by hand while background tasks keep it busy: runs it in short
// steps until one result is ready, and fails the test with `what` when the limit passes first.
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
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

// Counts the turns of `io`, one every 10 ms while it runs, until stopped: a test proves with it that the
// context kept turning while some work waited elsewhere.
class IoContextTurnCounter {
 public:
  explicit IoContextTurnCounter(boost::asio::io_context& io) : ticker_(io) { tick(); }
  void stop() { ticker_.cancel(); }
  std::size_t turns() const { return turns_; }

 private:
  void tick() {
    ticker_.expires_after(std::chrono::milliseconds(10));
    ticker_.async_wait([this](const boost::system::error_code& error) {
      if (error) return;
      ++turns_;
      tick();
    });
  }

  boost::asio::steady_timer ticker_;
  std::size_t turns_ = 0;
};

}  // namespace foundation::testing
