// The GLib main-context executor on the test thread's own GLib main loop.
#include "platform/main_loop/glib_main_context_executor.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "foundation/concurrency/owned_task.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

bool iterateMainContextUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(GLibMainContextExecutor, PostedWorkRunsLaterInOrderAndDispatchOnTheMainContextRunsAtOnce) {
  const boost::asio::any_io_executor executor = GLibMainContextExecutor{};
  std::string trace;
  boost::asio::post(executor, [&] { trace += "a"; });
  boost::asio::post(executor, [&] {
    trace += "b";
    boost::asio::dispatch(executor, [&] { trace += "c"; });
    boost::asio::post(executor, [&] { trace += "e"; });
    trace += "d";
  });
  EXPECT_EQ(trace, "");
  ASSERT_TRUE(iterateMainContextUntil([&] { return trace.size() == 5; }));
  EXPECT_EQ(trace, "abcde");
}

TEST(GLibMainContextExecutor, WorkFromAnotherThreadRunsOnTheMainContextThread) {
  const boost::asio::any_io_executor executor = GLibMainContextExecutor{};
  std::optional<std::thread::id> ranOn;
  std::thread([&] { boost::asio::post(executor, [&] { ranOn = std::this_thread::get_id(); }); }).join();
  ASSERT_TRUE(iterateMainContextUntil([&] { return ranOn.has_value(); }));
  EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

#ifndef NDEBUG
TEST(GLibMainContextExecutorDeathTest, WorkOnTheMainContextMustNotBlock) {
  const boost::asio::any_io_executor executor = GLibMainContextExecutor{};
  bool ran = false;
  boost::asio::post(executor, [&] { ran = true; });
  ASSERT_TRUE(iterateMainContextUntil([&] { return ran; }));
  // Outside the executor's work the test thread may block.
  foundation::assertBlockingAllowed("a wait of the test");
  EXPECT_DEATH(
      {
        boost::asio::post(executor, [] { foundation::assertBlockingAllowed("writeFileAtomically"); });
        iterateMainContextUntil([] { return false; }, 1s);
      },
      "writeFileAtomically blocked on the GTK main thread");
}
#endif

boost::asio::awaitable<void> sleepThenMark(foundation::Clock& clock, std::optional<std::thread::id>& resumedOn, bool& cancelled) {
  try {
    co_await clock.sleepFor(50ms);
    resumedOn = std::this_thread::get_id();
  } catch (const boost::system::system_error&) {
    cancelled = true;
  }
}

TEST(GLibMainContextExecutor, CoroutinesSleepAndResumeOnTheMainContextAndEndWhenCancelled) {
  foundation::SystemClock clock;
  std::optional<std::thread::id> resumedOn;
  bool cancelled = false;
  {
    foundation::OwnedTask<void> task(GLibMainContextExecutor{}, sleepThenMark(clock, resumedOn, cancelled));
    ASSERT_TRUE(iterateMainContextUntil([&] { return task.finished(); }));
  }
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_FALSE(cancelled);

  resumedOn.reset();
  std::optional<foundation::OwnedTask<void>> task;
  task.emplace(GLibMainContextExecutor{}, sleepThenMark(clock, resumedOn, cancelled));
  iterateMainContextUntil([] { return false; }, 10ms);
  task.reset();  // cancels while it sleeps
  ASSERT_TRUE(iterateMainContextUntil([&] { return cancelled; }));
  EXPECT_FALSE(resumedOn.has_value());
}

}  // namespace
}  // namespace wayfern
