#include "foundation/concurrency/actor.hpp"

#include "foundation/concurrency/owned_task.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/testing/eventually.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using boost::asio::awaitable;
using test_support::isReady;

class Ledger : public Actor {
 public:
  Ledger(const boost::asio::any_io_executor& executor, Clock& clock) : Actor(executor), clock_(clock) {}

  awaitable<void> record(std::string entry) {
    return onStrand([this, entry]() -> awaitable<void> {
      entries_.push_back(entry);
      co_return;
    });
  }

  // Records its start, pauses, records its end.
  awaitable<void> recordAround(std::string name, Clock::Duration pause) {
    return onStrand([this, name, pause]() -> awaitable<void> {
      entries_.push_back(name + ":start");
      co_await clock_.sleepFor(pause);
      entries_.push_back(name + ":end");
    });
  }

  // Wrong on purpose: reads the balance before an await and writes it back after.
  awaitable<void> depositAfterPause(int amount) {
    return onStrand([this, amount]() -> awaitable<void> {
      const int before = balance_;
      co_await clock_.sleepFor(1s);
      balance_ = before + amount;
    });
  }

  awaitable<void> bump() {
    return onStrand([this]() -> awaitable<void> {
      if (!onOwnStrand()) ++offStrandRuns_;
      ++bumps_;
      co_return;
    });
  }

  awaitable<void> fail() {
    return onStrand([]() -> awaitable<void> {
      throw std::runtime_error("ledger is sealed");
      co_return;
    });
  }

  awaitable<std::vector<std::string>> entries() {
    return onStrand([this]() -> awaitable<std::vector<std::string>> { co_return entries_; });
  }
  awaitable<int> balance() {
    return onStrand([this]() -> awaitable<int> { co_return balance_; });
  }
  awaitable<std::pair<int, int>> bumpsAndOffStrandRuns() {
    return onStrand([this]() -> awaitable<std::pair<int, int>> { co_return std::pair(bumps_, offStrandRuns_); });
  }

 private:
  Clock& clock_;
  std::vector<std::string> entries_;
  int balance_ = 0;
  int bumps_ = 0;  // plain int: only serialised access keeps the count exact
  int offStrandRuns_ = 0;
};

class ActorTest : public ::testing::Test {
 protected:
  template <typename T>
  T result(awaitable<T> call) {
    auto future = boost::asio::co_spawn(io, std::move(call), boost::asio::use_future);
    io.poll();
    if (!isReady(future)) {
      ADD_FAILURE() << "the call did not finish";
      return T{};
    }
    return future.get();
  }

  boost::asio::io_context io;
  test_support::PollGuard keepPolling{io.get_executor()};
  VirtualClock clock;
  Ledger ledger{io.get_executor(), clock};
};

TEST(Actor, CallsFromManyThreadsAreSerialisedOnTheStrand) {
  boost::asio::io_context io;
  VirtualClock clock;
  Ledger ledger(io.get_executor(), clock);
  constexpr int callers = 8;
  constexpr int callsEach = 500;
  for (int caller = 0; caller < callers; ++caller) {
    foundation::spawnTask(
        io,
        [&]() -> awaitable<void> {
          for (int call = 0; call < callsEach; ++call) co_await ledger.bump();
        }, "ledger caller");
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&] { io.run(); });
  io.run();
  for (auto& thread : threads) thread.join();

  io.restart();
  auto counts = boost::asio::co_spawn(io, ledger.bumpsAndOffStrandRuns(), boost::asio::use_future);
  io.run();
  EXPECT_EQ(counts.get(), std::pair(callers * callsEach, 0));
}

TEST_F(ActorTest, CallsStartInTheOrderTheyAreSubmitted) {
  foundation::spawnTask(
      io,
      [&]() -> awaitable<void> {
        const auto executor = co_await boost::asio::this_coro::executor;
        for (int i = 0; i < 10; ++i) {
          foundation::spawnTask(executor, ledger.record(std::to_string(i)), "ledger record");
        }
      }, "ledger callers");
  io.poll();
  EXPECT_EQ(result(ledger.entries()), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
}

TEST_F(ActorTest, SuspendedCallLetsOtherCallsRun) {
  foundation::spawnTask(io, ledger.recordAround("slow", 2s), "record around");
  foundation::spawnTask(io, ledger.recordAround("quick", 1s), "record around");
  io.poll();
  EXPECT_EQ(result(ledger.entries()), (std::vector<std::string>{"slow:start", "quick:start"}));

  clock.advance(1s);
  io.poll();
  clock.advance(1s);
  io.poll();
  EXPECT_EQ(result(ledger.entries()),
            (std::vector<std::string>{"slow:start", "quick:start", "quick:end", "slow:end"}));
}

TEST_F(ActorTest, StateReadBeforeAnAwaitCanBeStaleAfterIt) {
  foundation::spawnTask(io, ledger.depositAfterPause(10), "deposit after pause");
  foundation::spawnTask(io, ledger.depositAfterPause(10), "deposit after pause");
  io.poll();
  clock.advance(1s);
  io.poll();
  EXPECT_EQ(result(ledger.balance()), 10);  // one deposit lost: both read 0 before pausing
}

TEST_F(ActorTest, ExceptionFromTheBodyReachesTheCaller) {
  auto failing = boost::asio::co_spawn(io, ledger.fail(), boost::asio::use_future);
  io.poll();
  ASSERT_TRUE(isReady(failing));
  EXPECT_THROW(failing.get(), std::runtime_error);
}

// An actor whose body waits, blocking its thread, until another actor has run a body of its own.
class Waiter : public Actor {
 public:
  explicit Waiter(const boost::asio::any_io_executor& executor) : Actor(executor) {}

  awaitable<bool> waitFor(std::shared_future<void> other) {
    return onStrand([other]() -> awaitable<bool> { co_return other.wait_for(kWaitLimit) == std::future_status::ready; });
  }
  awaitable<void> signal(std::shared_ptr<std::promise<void>> done) {
    return onStrand([done]() -> awaitable<void> {
      done->set_value();
      co_return;
    });
  }
  // A strand-only helper, as actors' private helpers are.
  void touchState() const { requireOwnStrand(); }
};

TEST(Actor, AnActorBuiltOnAnotherActorsStrandHasAStrandOfItsOwn) {
  boost::asio::io_context io;
  Waiter first(io.get_executor());
  Waiter second(first.strand());
  auto done = std::make_shared<std::promise<void>>();
  // The first actor's body holds its strand until the second's body has run: with the second strand
  // layered on the first, that body could never run.
  auto waited = boost::asio::co_spawn(io, first.waitFor(done->get_future().share()), boost::asio::use_future);
  auto signalled = boost::asio::co_spawn(io, second.signal(done), boost::asio::use_future);
  std::thread other([&] { io.run(); });
  io.run();
  other.join();
  signalled.get();
  EXPECT_TRUE(waited.get());
}

// A caller on one strand calling an actor on another, cancelled at any moment, even as the call
// ends: the cancellation must never reach a call that has already handed back its result.
TEST(Actor, ACallerCancelledWhileItsCallsEndOnAnotherStrandUnwindsCleanly) {
  boost::asio::thread_pool pool(4);
  VirtualClock clock;
  Ledger callee(pool.get_executor(), clock);
  Ledger caller(pool.get_executor(), clock);
  for (int round = 0; round < 1000; ++round) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    OwnedTask<void> task(caller.strand(), [](Ledger& ledger, std::shared_ptr<std::atomic<int>> count) -> awaitable<void> {
      for (;;) {
        co_await ledger.bump();
        count->fetch_add(1);
      }
    }(callee, calls));
    while (calls->load() < round % 7) std::this_thread::yield();
    task.cancel();
    auto ended = boost::asio::co_spawn(pool, task.join(), boost::asio::use_future);
    ASSERT_EQ(ended.wait_for(60s), std::future_status::ready) << "round " << round;
    EXPECT_FALSE(ended.get().has_value());
  }
  pool.join();
}

#ifndef NDEBUG
TEST(ActorDeathTest, StrandOnlyCodeRunningOffTheStrandStopsTheApplication) {
  boost::asio::io_context io;
  const Waiter actor(io.get_executor());
  EXPECT_DEATH(actor.touchState(), "an actor's strand-only code ran off its strand: .*touchState");
}
#endif

}  // namespace
}  // namespace foundation
