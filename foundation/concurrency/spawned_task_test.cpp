#include "foundation/concurrency/spawned_task.hpp"

#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundation {
namespace {

using foundation::testing::kWaitLimit;
using boost::asio::awaitable;

// What the reporter received, from whichever thread the tasks ended on.
class EscapeRecorder {
 public:
  EscapeRecorder()
      : previous_(setEscapedExceptionReporter([this](std::string_view name, const std::exception_ptr& error) {
          std::scoped_lock guard(lock_);
          lines_.push_back(describeEscapedException(name, error));
          arrived_.notify_all();
        })) {}
  ~EscapeRecorder() { setEscapedExceptionReporter(std::move(previous_)); }

  std::vector<std::string> lines() {
    std::scoped_lock guard(lock_);
    return lines_;
  }
  bool waitForLines(std::size_t count) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, kWaitLimit, [&] { return lines_.size() >= count; });
  }

 private:
  EscapedExceptionReporter previous_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::string> lines_;
};

awaitable<void> throwAfterSleep(VirtualClock& clock) {
  co_await clock.sleepFor(std::chrono::seconds(1));
  throw std::runtime_error("the peer went away");
}

awaitable<int> answerAfterSleep(VirtualClock& clock) {
  co_await clock.sleepFor(std::chrono::seconds(1));
  co_return 7;
}

awaitable<int> throwInsteadOfAnswer() {
  throw std::logic_error("no answer");
  co_return 0;
}

// Stops its own task (as a component stopping all its tasks from inside one of them does) and ends
// without another wait.
awaitable<void> cancelItself(boost::asio::cancellation_signal& stop) {
  stop.emit(boost::asio::cancellation_type::terminal);
  co_return;
}

TEST(SpawnedTaskTest, ReportsWhatEscapesATaskAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(boost::asio::io_context&, VirtualClock&, boost::asio::cancellation_signal&)> start;
    bool cancel;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a failing task after a suspension",
       [](auto& io, auto& clock, auto&) { spawnTask(io, throwAfterSleep(clock), "peer reader"); }, false,
       {"the task peer reader ended with an exception: the peer went away"}},
      {"a task with a value that fails before its first suspension",
       [](auto& io, auto&, auto&) { spawnTask(io, throwInsteadOfAnswer(), "answer"); }, false,
       {"the task answer ended with an exception: no answer"}},
      {"a task that ends with its value",
       [](auto& io, auto& clock, auto&) { spawnTask(io, answerAfterSleep(clock), "answer"); }, false, {}},
      {"a cancelled task",
       [](auto& io, auto& clock, auto& stop) { spawnTask(io, throwAfterSleep(clock), "peer reader", stop.slot()); },
       true, {}},
      {"a task cancelled before it begins",
       [](auto& io, auto& clock, auto& stop) {
         spawnTask(io, throwAfterSleep(clock), "peer reader", stop.slot());
         stop.emit(boost::asio::cancellation_type::terminal);
       },
       false, {}},
      {"a task that cancels itself and ends before its next wait",
       [](auto& io, auto&, auto& stop) { spawnTask(io, cancelItself(stop), "self-stopping", stop.slot()); }, false,
       {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EscapeRecorder recorder;
    boost::asio::io_context io;
    VirtualClock clock;
    boost::asio::cancellation_signal stop;
    testCase.start(io, clock, stop);
    // Nothing escapes the executor's run, whatever the task did.
    EXPECT_NO_THROW({
      io.poll();
      if (testCase.cancel) stop.emit(boost::asio::cancellation_type::terminal);
      io.poll();  // the cancellation reaches the sleeper before its deadline
      clock.advance(std::chrono::seconds(1));
      io.run();
    });
    EXPECT_EQ(recorder.lines(), testCase.expected);
  }
}

// Tasks on strands of a thread pool hop threads at every suspension; each failure is reported once,
// under its own task's name.
TEST(SpawnedTaskTest, ReportsFailuresOfConcurrentTasksOnAThreadPool) {
  EscapeRecorder recorder;
  boost::asio::thread_pool pool(3);
  constexpr int kTasks = 8;
  for (int index = 0; index < kTasks; ++index) {
    auto task = [](int number) -> awaitable<void> {
      const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
      boost::asio::steady_timer pause(executor, std::chrono::milliseconds(number));
      co_await pause.async_wait(boost::asio::use_awaitable);
      if (number % 2 == 1) throw std::runtime_error("odd " + std::to_string(number));
    };
    spawnTask(boost::asio::make_strand(pool), task(index), "pool task");
  }
  ASSERT_TRUE(recorder.waitForLines(kTasks / 2));
  pool.join();
  auto lines = recorder.lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"the task pool task ended with an exception: odd 1",
                                             "the task pool task ended with an exception: odd 3",
                                             "the task pool task ended with an exception: odd 5",
                                             "the task pool task ended with an exception: odd 7"}));
}

TEST(SpawnedTaskTest, AReporterThatThrowsDoesNotEndTheProcess) {
  auto previous = setEscapedExceptionReporter(
      [](std::string_view, const std::exception_ptr&) { throw std::runtime_error("reporter broken"); });
  boost::asio::io_context io;
  spawnTask(io, throwInsteadOfAnswer(), "answer");
  EXPECT_NO_THROW(io.run());
  setEscapedExceptionReporter(std::move(previous));
}

// An owner may drop its signal from inside the task (as the task's run ends, say): what the task still
// reads of it until its end stays alive, and the task goes on to its end.
TEST(SpawnedTaskTest, ATaskOutlivesTheSignalItsOwnerDropsFromInsideIt) {
  boost::asio::io_context io;
  auto owned = std::make_shared<boost::asio::cancellation_signal>();
  bool ended = false;
  spawnTask(
      io,
      [&owned, &ended]() -> awaitable<void> {
        owned.reset();
        co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
        ended = true;
      },
      "run", owned);
  io.run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
}  // namespace foundation
