#include "foundation/concurrency/checked_condition_variable.hpp"
#include "foundation/testing/eventually.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <functional>
#include <thread>

namespace foundation {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

struct ConditionWait {
  const char* name;
  std::function<void(CheckedConditionVariable&, std::unique_lock<std::mutex>&)> wait;
};

const ConditionWait kWaits[] = {
    {"wait", [](auto& condition, auto& lock) { condition.wait(lock, [] { return true; }); }},
    {"wait_for", [](auto& condition, auto& lock) { (void)condition.wait_for(lock, 1ms, [] { return true; }); }},
    {"wait_until",
     [](auto& condition, auto& lock) {
       (void)condition.wait_until(lock, std::chrono::steady_clock::now() + 1ms, [] { return true; });
     }},
};

TEST(CheckedConditionVariableTest, AWaitOnAPlainThreadEndsWhenNotified) {
  std::mutex mutex;
  CheckedConditionVariable condition;
  bool ready = false;
  std::thread notifier([&] {
    const std::lock_guard guard(mutex);
    ready = true;
    condition.notify_all();
  });
  std::unique_lock lock(mutex);
  EXPECT_TRUE(condition.wait_for(lock, kWaitLimit, [&] { return ready; }));
  lock.unlock();
  notifier.join();
}

#ifndef NDEBUG

TEST(CheckedConditionVariableDeathTest, EveryWaitOnAStrandStopsNamingItsCaller) {
  for (const auto& [name, wait] : kWaits) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(
        {
          boost::asio::io_context io;
          boost::asio::post(boost::asio::make_strand(io.get_executor()), [&wait] {
            std::mutex mutex;
            CheckedConditionVariable condition;
            std::unique_lock lock(mutex);
            wait(condition, lock);
          });
          io.run();
        },
        "a condition wait blocked on an actor's strand \\(.*checked_condition_variable_test");
  }
}

TEST(CheckedConditionVariableDeathTest, AWaitOnTheMarkedMainThreadStops) {
  EXPECT_DEATH(
      {
        const ScopedDisallowBlocking mark(kGtkMainThread);
        std::mutex mutex;
        CheckedConditionVariable condition;
        std::unique_lock lock(mutex);
        (void)condition.wait_for(lock, 1ms, [] { return true; });
      },
      "a condition wait blocked on the GTK main thread");
}

#endif

}  // namespace
}  // namespace foundation
