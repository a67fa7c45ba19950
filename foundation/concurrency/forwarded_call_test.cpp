#include "foundation/concurrency/forwarded_call.hpp"

#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace foundation {
namespace {

using namespace std::chrono_literals;
using boost::asio::awaitable;
using test_support::endedCancelled;
using test_support::isReady;

// The caller and the body each on a context of their own, both turned by the test.
class AwaitOnTest : public ::testing::Test {
 protected:
  void turn() {
    for (auto* context : {&caller_, &callee_}) {
      context->restart();
      context->poll();
    }
  }

  boost::asio::io_context caller_;
  boost::asio::io_context callee_;
  VirtualClock clock_;
};

awaitable<std::string> answerOn(boost::asio::any_io_executor expected, std::shared_ptr<bool> ranThere) {
  *ranThere = (co_await boost::asio::this_coro::executor) == expected;
  co_return "answered";
}

awaitable<std::string> askOn(boost::asio::any_io_executor callee, std::shared_ptr<bool> ranThere) {
  auto answering = awaitOn(callee, answerOn(callee, std::move(ranThere)));
  co_return co_await std::move(answering);
}

TEST_F(AwaitOnTest, TheBodyRunsOnTheGivenExecutorAndItsValueReachesTheCaller) {
  auto ranOnCallee = std::make_shared<bool>(false);
  auto answer = boost::asio::co_spawn(caller_, askOn(callee_.get_executor(), ranOnCallee), boost::asio::use_future);
  turn();
  turn();
  ASSERT_TRUE(isReady(answer));
  EXPECT_EQ(answer.get(), "answered");
  EXPECT_TRUE(*ranOnCallee) << "the body ran off the executor it was given";
}

// The caller's cancellation reaches a body that is still waiting, on the body's own executor.
TEST_F(AwaitOnTest, ACancellationWhileTheBodyWaitsEndsTheBodyAndTheCallCancelled) {
  auto bodyEnded = std::make_shared<bool>(false);
  auto body = [](VirtualClock& clock, std::shared_ptr<bool> ended) -> awaitable<void> {
    struct MarkEnd {
      std::shared_ptr<bool> ended;
      ~MarkEnd() { *ended = true; }
    } markEnd{std::move(ended)};
    co_await clock.sleepFor(1h);
  };
  boost::asio::cancellation_signal cancel;
  auto call = boost::asio::co_spawn(caller_, awaitOn(callee_.get_executor(), body(clock_, bodyEnded)),
                                    boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  turn();
  turn();
  ASSERT_EQ(clock_.pendingSleeperCount(), 1u) << "the body never began its wait";

  cancel.emit(boost::asio::cancellation_type::terminal);
  turn();
  turn();

  ASSERT_TRUE(isReady(call));
  EXPECT_TRUE(endedCancelled(call));
  EXPECT_TRUE(*bodyEnded);
  EXPECT_EQ(clock_.pendingSleeperCount(), 0u);
}

}  // namespace
}  // namespace foundation
