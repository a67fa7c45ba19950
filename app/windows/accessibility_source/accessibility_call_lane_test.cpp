#include "app/windows/accessibility_source/accessibility_call_lane.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
// Runs the io_context until every future is ready, bounded in real time.
template <typename T>
bool runUntilReady(boost::asio::io_context& io, std::vector<std::future<T>>& futures) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  auto ready = [&] {
    for (auto& future : futures)
      if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    return true;
  };
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    io.restart();
    io.run_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(BlockingAccessibilityCallLane, RunsItsWorkOneAtATimeInOrderOffTheCallersThread) {
  foundation::BlockingExecutor pool(3);
  boost::asio::io_context io;
  auto lane = blockingAccessibilityCallLanes(pool)();
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running = 0;
  std::atomic<int> mostAtOnce = 0;
  std::atomic<bool> onCaller = false;
  const auto caller = std::this_thread::get_id();
  std::vector<std::future<void>> done;
  for (int index = 0; index < 4; ++index) {
    done.push_back(foundation::testing::futureOfAwaitable(io.get_executor(), lane->run([&, index] {
      const int now = ++running;
      mostAtOnce = std::max(mostAtOnce.load(), now);
      if (std::this_thread::get_id() == caller) onCaller = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      {
        std::lock_guard lock(mutex);
        order.push_back(index);
      }
      --running;
    })));
  }
  ASSERT_TRUE(runUntilReady(io, done));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mostAtOnce, 1);
  EXPECT_FALSE(onCaller);
}

TEST(BlockingAccessibilityCallLane, LanesRunBesideEachOtherAndFailuresReachTheirCaller) {
  foundation::BlockingExecutor pool(2);
  boost::asio::io_context io;
  auto lanes = blockingAccessibilityCallLanes(pool);
  auto first = lanes();
  auto second = lanes();
  // Each waits for the other: only lanes that run side by side both get through.
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  auto meet = [&] {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    if (!changed.wait_for(lock, kWaitLimit, [&] { return arrived == 2; }))
      throw std::runtime_error("the other lane never ran");
  };
  std::vector<std::future<void>> done;
  done.push_back(foundation::testing::futureOfAwaitable(io.get_executor(), first->run(meet)));
  done.push_back(foundation::testing::futureOfAwaitable(io.get_executor(), second->run(meet)));
  ASSERT_TRUE(runUntilReady(io, done));
  for (auto& future : done) EXPECT_NO_THROW(future.get());

  std::vector<std::future<void>> failing;
  failing.push_back(foundation::testing::futureOfAwaitable(
      io.get_executor(), first->run([] { throw std::runtime_error("target gone"); })));
  ASSERT_TRUE(runUntilReady(io, failing));
  EXPECT_THROW(failing[0].get(), std::runtime_error);
}

}  // namespace
}  // namespace wayfern
