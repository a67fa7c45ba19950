#include "foundation/concurrency/stop_request.hpp"

#include "foundation/concurrency/test_support.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace foundation {
namespace {

using test_support::isReady;

TEST(UntilStopRequested, EndsWhenAnyThreadRequestsTheStopAndAtOnceWhenItWasRequestedBefore) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling(io.get_executor());
  std::stop_source later;
  auto waiting = boost::asio::co_spawn(io, untilStopRequested(later.get_token()), boost::asio::use_future);
  io.poll();
  EXPECT_FALSE(isReady(waiting));
  std::thread([&] { later.request_stop(); }).join();
  io.poll();
  ASSERT_TRUE(isReady(waiting));
  waiting.get();

  std::stop_source before;
  before.request_stop();
  auto immediate = boost::asio::co_spawn(io, untilStopRequested(before.get_token()), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(immediate));
  immediate.get();
}

TEST(UntilStopRequested, ATokenThatCannotStopWaitsUntilTheCoroutineIsCancelled) {
  boost::asio::io_context io;
  test_support::PollGuard keepPolling(io.get_executor());
  boost::asio::cancellation_signal cancel;
  auto waiting = boost::asio::co_spawn(io, untilStopRequested(std::stop_token()),
                                       boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  io.poll();
  EXPECT_FALSE(isReady(waiting));
  cancel.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(isReady(waiting));
  EXPECT_TRUE(test_support::endedCancelled(waiting));
}

}  // namespace
}  // namespace foundation
