#include "foundation/concurrency/owned_task.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using test_support::isReady;

class OwnedTaskTest : public ::testing::Test {
 protected:
  template <typename T>
  std::future<TaskResult<T>> joinLater(OwnedTask<T>& task) {
    return boost::asio::co_spawn(io, task.join(), boost::asio::use_future);
  }

  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  VirtualClock clock;
};

TEST_F(OwnedTaskTest, JoinGivesTheValueOfAFinishedTask) {
  OwnedTask<int> task(io.get_executor(), []() -> awaitable<int> { co_return 42; }());
  io.poll();
  EXPECT_TRUE(task.finished());
  auto joined = joinLater(task);
  io.poll();
  ASSERT_TRUE(isReady(joined));
  EXPECT_EQ(joined.get(), 42);
}

TEST_F(OwnedTaskTest, JoinWaitsForTheTaskToEnd) {
  auto body = [&]() -> awaitable<std::string> {
    co_await clock.sleepFor(5s);
    co_return "done";
  };
  OwnedTask<std::string> task(io.get_executor(), body());
  auto joined = joinLater(task);
  io.poll();
  EXPECT_FALSE(isReady(joined));

  clock.advance(5s);
  io.poll();
  ASSERT_TRUE(isReady(joined));
  EXPECT_EQ(joined.get(), "done");
}

TEST_F(OwnedTaskTest, CancelOrDestructionStopsASleepingTask) {
  for (const bool destroy : {false, true}) {
    bool unwound = false;
    auto body = [&]() -> awaitable<void> {
      struct SetOnExit {
        bool& flag;
        ~SetOnExit() { flag = true; }
      } guard{unwound};
      co_await clock.sleepFor(300s);
    };
    std::optional<OwnedTask<void>> task(std::in_place, io.get_executor(), body());
    io.poll();
    ASSERT_EQ(clock.pendingSleeperCount(), 1u);

    std::optional<std::future<TaskResult<void>>> joined;
    if (destroy) {
      task.reset();
    } else {
      joined = joinLater(*task);
      task->cancel();
    }
    io.poll();
    EXPECT_TRUE(unwound) << "destroy " << destroy;
    EXPECT_EQ(clock.pendingSleeperCount(), 0u);
    if (joined) {
      ASSERT_TRUE(isReady(*joined));
      EXPECT_EQ(joined->get(), std::unexpected(TaskError{TaskErrorKind::cancelled, ""}));
    }
  }
}

// The cancellation runs before the task's start (as a GLib main context can order them): the task ends
// cancelled without its body, and nothing is thrown out of the executor's run.
TEST_F(OwnedTaskTest, ATaskCancelledBeforeItBeganEndsCancelledWithoutRunningItsBody) {
  std::optional<OwnedTask<void>> task;
  bool ran = false;
  boost::asio::post(io, [&] { task->cancel(); });
  task.emplace(io.get_executor(), [](bool& flag) -> awaitable<void> {
    flag = true;
    co_return;
  }(ran));
  auto joined = joinLater(*task);
  EXPECT_NO_THROW(io.poll());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(task->finished());
  ASSERT_TRUE(isReady(joined));
  EXPECT_EQ(joined.get(), std::unexpected(TaskError{TaskErrorKind::cancelled, ""}));
}

awaitable<void> cancelsItself(std::optional<OwnedTask<void>>* task) {
  (*task)->cancel();
  co_return;
}

TEST_F(OwnedTaskTest, ATaskCancelledByItsOwnBodyBeforeItsFirstWaitEndsWithinTheExecutor) {
  std::optional<OwnedTask<void>> task;
  task.emplace(io.get_executor(), cancelsItself(&task));
  EXPECT_NO_THROW(io.poll()) << "the cancellation was thrown out of the executor's run";
  EXPECT_TRUE(task->finished());
}

TEST_F(OwnedTaskTest, ThrowingTaskEndsFailedWithWhatItSaid) {
  OwnedTask<int> task(io.get_executor(), []() -> awaitable<int> {
    throw std::runtime_error("disk full");
    co_return 0;
  }());
  auto joined = joinLater(task);
  io.poll();
  ASSERT_TRUE(isReady(joined));
  EXPECT_EQ(joined.get(), std::unexpected(TaskError{TaskErrorKind::failed, "disk full"}));
}

TEST_F(OwnedTaskTest, TaskThatHandlesItsCancellationKeepsItsResult) {
  auto body = [&]() -> awaitable<int> {
    try {
      co_await clock.sleepFor(1h);
    } catch (const boost::system::system_error&) {
      co_return -1;  // cleaned up, reports how far it got
    }
    co_return 1;
  };
  OwnedTask<int> task(io.get_executor(), body());
  auto joined = joinLater(task);
  io.poll();
  task.cancel();
  io.poll();
  ASSERT_TRUE(isReady(joined));
  EXPECT_EQ(joined.get(), -1);
}

}  // namespace
}  // namespace foundation
