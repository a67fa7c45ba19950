#include "foundation/concurrency/task_local.hpp"

#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
namespace {

using boost::asio::awaitable;

const TaskLocal<std::string> requestLabel;
const TaskLocal<int> attemptNumber;

// What a call several awaits deep sees of both slots.
std::string seen(const std::optional<std::string>& label, const std::optional<int>& attempt) {
  return (label ? *label : "-") + "/" + (attempt ? std::to_string(*attempt) : "-");
}

// Test coroutines make each call apart from its await: g++ 12 destroys the temporaries of a co_await
// expression twice.
awaitable<std::string> readBoth() {
  const auto label = co_await requestLabel.current();
  const auto attempt = co_await attemptNumber.current();
  co_return seen(label, attempt);
}

// Reads the slots on its own strand, before and after a suspension on the clock.
class LabelReader : public Actor {
 public:
  LabelReader(const boost::asio::any_io_executor& executor, Clock& clock) : Actor(executor), clock_(clock) {}

  awaitable<std::string> readAroundPause() {
    return onStrand([this]() -> awaitable<std::string> {
      requireOwnStrand();
      const std::string before = co_await readBoth();
      co_await clock_.sleepFor(std::chrono::seconds(1));
      const std::string after = co_await readBoth();
      co_return before + " " + after;
    });
  }

 private:
  Clock& clock_;
};

class TaskLocalTest : public ::testing::Test {
 protected:
  template <typename T>
  T runToEnd(awaitable<T> operation) {
    auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
    for (int step = 0; step < 10 && !test_support::isReady(result); ++step) {
      io.poll();
      clock.advance(std::chrono::seconds(1));
    }
    io.poll();
    return result.get();
  }

  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  VirtualClock clock;
};

TEST_F(TaskLocalTest, ACallSeesItsInnermostBindingsAndNothingOutsideThem) {
  LabelReader reader(io.get_executor(), clock);
  struct Case {
    const char* name;
    std::function<awaitable<std::string>()> call;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no binding", [] { return readBoth(); }, "-/-"},
      {"one slot bound", [] { return requestLabel.withValue("scan", readBoth()); }, "scan/-"},
      {"both slots, one inside the other",
       [] { return requestLabel.withValue("scan", attemptNumber.withValue(2, readBoth())); }, "scan/2"},
      {"the same slot bound twice: the inner binding wins",
       [] { return requestLabel.withValue("outer", requestLabel.withValue("inner", readBoth())); }, "inner/-"},
      {"the outer binding again once the inner call has ended",
       []() -> awaitable<std::string> {
         return requestLabel.withValue("outer", []() -> awaitable<std::string> {
           auto bound = requestLabel.withValue("inner", readBoth());
           const std::string inner = co_await std::move(bound);
           const std::string outer = co_await readBoth();
           co_return inner + " " + outer;
         }());
       },
       "inner/- outer/-"},
      {"nothing left once the binding has ended",
       []() -> awaitable<std::string> {
         auto bound = requestLabel.withValue("scan", readBoth());
         co_await std::move(bound);
         co_return co_await readBoth();
       },
       "-/-"},
      {"an actor's body, on its strand, across a suspension",
       [&] { return requestLabel.withValue("scan", attemptNumber.withValue(3, reader.readAroundPause())); },
       "scan/3 scan/3"},
      {"an actor called outside any binding", [&] { return reader.readAroundPause(); }, "-/- -/-"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(runToEnd(testCase.call()), testCase.expected);
  }
}

TEST_F(TaskLocalTest, AnActorMadeInsideABindingDoesNotKeepIt) {
  const TaskLocal<std::shared_ptr<int>> token;
  auto bound = std::make_shared<int>(1);
  const std::weak_ptr<int> watch = bound;
  VirtualClock& sharedClock = clock;
  const auto reader = runToEnd(token.withValue(
      std::move(bound), requestLabel.withValue("scan", [&sharedClock]() -> awaitable<std::shared_ptr<LabelReader>> {
        const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
        co_return std::make_shared<LabelReader>(executor, sharedClock);
      }())));
  EXPECT_EQ(runToEnd(reader->readAroundPause()), "-/- -/-");
  EXPECT_TRUE(watch.expired()) << "the actor's strand holds the bound values";
}

TEST_F(TaskLocalTest, CancellingTheCallerEndsTheBoundCall) {
  boost::asio::cancellation_signal stop;
  bool reachedTheEnd = false;
  auto sleeper = [&]() -> awaitable<void> {
    co_await clock.sleepFor(std::chrono::hours(1));
    reachedTheEnd = true;
  };
  auto result = boost::asio::co_spawn(io, requestLabel.withValue("scan", sleeper()),
                                      boost::asio::bind_cancellation_slot(stop.slot(), boost::asio::use_future));
  io.poll();
  stop.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(test_support::isReady(result));
  EXPECT_TRUE(test_support::endedCancelled(result));
  EXPECT_FALSE(reachedTheEnd);
}

// Tasks on strands of a thread pool hop threads at every post; an actor on the same pool serves them
// all. Each task sees its own value at every step, and an unbound task sees none.
TEST(TaskLocalConcurrencyTest, ConcurrentTasksOnAThreadPoolNeverSeeEachOthersValues) {
  boost::asio::thread_pool pool(4);
  constexpr int kTasks = 16;
  constexpr int kHops = 50;
  class Echo : public Actor {
   public:
    explicit Echo(const boost::asio::any_io_executor& executor) : Actor(executor) {}
    awaitable<std::optional<std::string>> label() {
      return onStrand([]() -> awaitable<std::optional<std::string>> {
        co_await boost::asio::post(boost::asio::use_awaitable);
        co_return co_await requestLabel.current();
      });
    }
  } echo(pool.get_executor());

  auto task = [&echo](std::optional<std::string> expected) -> awaitable<int> {
    int mismatches = 0;
    for (int hop = 0; hop < kHops; ++hop) {
      co_await boost::asio::post(boost::asio::use_awaitable);
      const auto own = co_await requestLabel.current();
      const auto seenByTheActor = co_await echo.label();
      if (own != expected) ++mismatches;
      if (seenByTheActor != expected) ++mismatches;
    }
    co_return mismatches;
  };
  std::vector<std::future<int>> results;
  for (int index = 0; index < kTasks; ++index) {
    const std::optional<std::string> label =
        index % 4 == 0 ? std::nullopt : std::optional<std::string>("task " + std::to_string(index));
    auto body = label ? requestLabel.withValue(*label, task(label)) : task(std::nullopt);
    results.push_back(boost::asio::co_spawn(boost::asio::make_strand(pool), std::move(body), boost::asio::use_future));
  }
  for (auto& result : results) {
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
  }
  pool.join();
}

}  // namespace
}  // namespace foundation
