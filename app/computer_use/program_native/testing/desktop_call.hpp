#pragma once
// For the desktop tests of the native side: one operation driven to its end on the test's io_context while
// the desktop's posted work runs on the test's thread, within a deadline.
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "platform/desktop/testing/posted_work.hpp"

namespace wayfern::testing {

template <typename T>
T driveDesktopCall(boost::asio::io_context& io, platform::testing::PostedWork& posted, boost::asio::awaitable<T> operation,
                   std::chrono::milliseconds deadline, const std::string& what) {
  auto future = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  const bool ended = posted.runUntil(
      [&] {
        io.restart();
        io.poll();
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
      },
      deadline, std::chrono::milliseconds(5));
  if (!ended) throw std::runtime_error(what + " never ended");
  return future.get();
}

}  // namespace wayfern::testing
