#include "app/windows/accessibility_source/cancellable_main_task.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>

namespace wayfern {
namespace {

// Cancelled off its strand, the task learns of it on the strand; a task that ends first is never
// signalled (the signal would reach a coroutine that is gone: the sanitizer build sees that).
TEST(CancellableMainTaskOffItsExecutor, ACancelThatArrivesAfterTheEndReachesNothing) {
  boost::asio::io_context io;
  const boost::asio::any_io_executor strand = boost::asio::make_strand(io);
  bool ended = false;
  // The coroutine reads its captures through the lambda, which must outlive it.
  const auto body = [&]() -> boost::asio::awaitable<void> {
    ended = true;
    co_return;
  };
  CancellableMainTask task;
  task.start(strand, body());
  task.cancel();  // from outside the strand, queued behind the task's own start
  io.run();
  EXPECT_TRUE(ended);
}

TEST(CancellableMainTaskOffItsExecutor, ACancelEndsAWaitingTaskAtItsAwait) {
  boost::asio::io_context io;
  const boost::asio::any_io_executor strand = boost::asio::make_strand(io);
  bool aborted = false;
  const auto body = [&]() -> boost::asio::awaitable<void> {
    boost::asio::steady_timer timer(strand, std::chrono::hours(1));
    try {
      co_await timer.async_wait(boost::asio::use_awaitable);
    } catch (const boost::system::system_error&) {
      aborted = true;
      throw;
    }
  };
  CancellableMainTask task;
  task.start(strand, body());
  io.poll();
  task.cancel();
  io.run_for(std::chrono::seconds(5));
  EXPECT_TRUE(aborted);
}

}  // namespace
}  // namespace wayfern
