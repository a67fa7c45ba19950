// The hand-off to the main context from a worker thread, with the main thread between iterations of
// its loop (as a test's or a nested loop's step-by-step iteration leaves it most of the time).
#include "platform/main_loop/main_context.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/eventually.hpp"

namespace {

using foundation::testing::kWaitLimit;
TEST(RunOnMainContext, WorkFromAWorkerRunsOnTheMainThreadEvenWhileNoOneIteratesTheLoop) {
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> handedOver = false;
  std::thread::id ranOn;
  bool ran = false;
  // The main thread iterates nothing while the worker hands its work over.
  std::thread worker([&] {
    platform::runOnMainContext([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
    handedOver = true;
  });
  worker.join();
  ASSERT_TRUE(handedOver);
  EXPECT_FALSE(ran) << "the work ran on the worker";
  const auto end = std::chrono::steady_clock::now() + kWaitLimit;
  while (!ran && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ranOn, mainThread);
}

TEST(RunOnMainContext, WorkFromTheLoopItselfRunsAtOnce) {
  bool inner = false;
  bool outerDone = false;
  platform::runOnMainContext([&] {
    platform::runOnMainContext([&] { inner = true; });
    EXPECT_TRUE(inner) << "the thread running the loop does not wait for its own next iteration";
    outerDone = true;
  });
  const auto end = std::chrono::steady_clock::now() + kWaitLimit;
  while (!outerDone && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
  EXPECT_TRUE(outerDone);
}

#ifndef NDEBUG
TEST(RunOnMainContextDeathTest, WorkOnTheMainContextMustNotBlock) {
  EXPECT_DEATH(
      {
        platform::runOnMainContext([] { foundation::assertBlockingAllowed("waitForExit"); });
        const auto end = std::chrono::steady_clock::now() + kWaitLimit;
        while (std::chrono::steady_clock::now() < end) {
          if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      "waitForExit blocked on the GTK main thread");
}

// A handler GLib dispatches itself (a signal, a source) runs checked too, not only handed-over work.
TEST(RunOnMainContextDeathTest, EveryCallbackOfTheMarkedMainLoopMustNotBlock) {
  EXPECT_DEATH(
      {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        g_idle_add(
            [](gpointer) -> gboolean {
              foundation::assertBlockingAllowed("secret_service_get_sync");
              return G_SOURCE_REMOVE;
            },
            nullptr);
        g_timeout_add_seconds(5, [](gpointer data) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(data));
          return G_SOURCE_REMOVE;
        }, loop);
        (void)platform::runMarkedMainLoop([loop] {
          g_main_loop_run(loop);
          return 0;
        });
      },
      "secret_service_get_sync blocked on the GTK main thread");
}
#endif

}  // namespace
