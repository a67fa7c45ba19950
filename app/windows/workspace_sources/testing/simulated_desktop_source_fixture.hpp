#pragma once
// The workspace and pointer sources over a simulated desktop on a test's io_context and virtual clock.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::testing {

class SimulatedDesktopSourceFixture : public ::testing::Test {
 protected:
  static constexpr std::int32_t kFrontmost = 500;

  void SetUp() override { desktop->setFrontmostApplication(kFrontmost); }

  template <class T>
  T settle(boost::asio::awaitable<T> operation) {
    auto future = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    io.poll();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    return future.get();
  }

  void post(std::string_view name, std::optional<std::int32_t> processID = std::nullopt) {
    desktop->postWorkspaceNotification({std::string(name), processID});
    io.poll();
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  boost::asio::io_context io;
  // Polls keep running after every task has ended.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
};

}  // namespace wayfern::testing
