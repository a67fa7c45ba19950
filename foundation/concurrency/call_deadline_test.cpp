#include "foundation/concurrency/call_deadline.hpp"

#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace foundation {
namespace {

using boost::asio::awaitable;
using Seen = std::optional<CallDeadline>;

const CallDeadline kEarly = CallDeadline() + std::chrono::hours(1);
const CallDeadline kLate = kEarly + std::chrono::seconds(5);

// Hands the blocking work to the pool from its own strand, as the native side's executors do.
class PoolUser : public Actor {
 public:
  PoolUser(const boost::asio::any_io_executor& executor, BlockingExecutor& blocking) : Actor(executor), blocking_(blocking) {}

  awaitable<Seen> deadlineOnThePool() {
    return onStrand([this]() -> awaitable<Seen> {
      auto reading = blocking_.run([] { return blockingCallDeadline(); });
      co_return co_await std::move(reading);
    });
  }

 private:
  BlockingExecutor& blocking_;
};

TEST(CallDeadline, TheBlockingWorkOfACallSeesTheEarliestDeadlineBoundAroundIt) {
  boost::asio::io_context io;
  // One thread, so that every case runs on the thread an earlier case left.
  BlockingExecutor blocking(1);
  PoolUser user(io.get_executor(), blocking);
  struct Case {
    const char* name;
    std::function<awaitable<Seen>()> call;
    Seen expected;
  };
  const std::vector<Case> cases = {
      {"bound around the call", [&] { return withCallDeadline(kEarly, user.deadlineOnThePool()); }, kEarly},
      {"a later one inside an earlier one", [&] { return withCallDeadline(kEarly, withCallDeadline(kLate, user.deadlineOnThePool())); },
       kEarly},
      {"an earlier one inside a later one", [&] { return withCallDeadline(kLate, withCallDeadline(kEarly, user.deadlineOnThePool())); },
       kEarly},
      {"none: the pool's thread keeps nothing of an earlier call", [&] { return user.deadlineOnThePool(); }, std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto seen = boost::asio::co_spawn(io, testCase.call(), boost::asio::use_future);
    io.restart();
    io.run();
    EXPECT_EQ(seen.get(), testCase.expected);
  }
}

TEST(CallDeadline, AWaitIsCutToTheDeadlineOfTheCallOnItsThread) {
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(withinBlockingCallDeadline(now), now);
  {
    const BlockingCallDeadlineScope call(now + std::chrono::seconds(1));
    EXPECT_EQ(withinBlockingCallDeadline(now + std::chrono::seconds(5)), now + std::chrono::seconds(1));
    EXPECT_EQ(withinBlockingCallDeadline(now), now);
  }
  EXPECT_EQ(blockingCallDeadline(), std::nullopt);
}

}  // namespace
}  // namespace foundation
