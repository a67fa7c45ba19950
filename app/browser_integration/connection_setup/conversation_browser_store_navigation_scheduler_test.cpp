#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using Scheduler = ConversationBrowserStoreNavigationScheduler;

class StoreNavigationSchedulerTest : public ::testing::Test {
 protected:
  // A navigation that runs until the test ends it.
  struct HeldNavigation {
    std::shared_ptr<foundation::OneShot<BrowserSetupResult>> end =
        std::make_shared<foundation::OneShot<BrowserSetupResult>>();
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    Scheduler::Navigation navigation() const {
      return [end = end, runs = runs]() -> boost::asio::awaitable<BrowserSetupResult> {
        ++*runs;
        co_return co_await end->wait();
      };
    }
  };

  ConversationBrowserStoreOpenContext context(std::chrono::milliseconds deadline,
                                              std::optional<SetupFailure> liveness = std::nullopt, int* checks = nullptr) {
    return {.deadline = clock_.continuousNow() + deadline,
            .livenessCheck = [liveness, checks]() -> boost::asio::awaitable<std::optional<SetupFailure>> {
              if (checks) ++*checks;
              co_return liveness;
            }};
  }
  std::future<BrowserSetupResult> start(ConversationBrowserStoreOpenContext context, Scheduler::Navigation navigation,
                                        boost::asio::cancellation_slot slot = {}) {
    auto future = foundation::testing::futureOfAwaitable(
        io_.get_executor(), scheduler_.runNavigation(std::move(context), std::move(navigation)), slot);
    pump();
    return future;
  }
  void pump() {
    io_.restart();
    io_.poll();
  }
  void nextPoll() {
    clock_.advance(Scheduler::kPollInterval, [this] { pump(); });
  }
  static bool ended(const std::future<BrowserSetupResult>& future) {
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  Scheduler scheduler_{clock_};
};

TEST_F(StoreNavigationSchedulerTest, NavigationsRunOneAtATimeInTheOrderTheyAsked) {
  HeldNavigation a, b;
  auto first = start(context(std::chrono::seconds(30)), a.navigation());
  auto second = start(context(std::chrono::seconds(30)), b.navigation());
  EXPECT_EQ(*a.runs, 1);
  for (int i = 0; i < 10; ++i) nextPoll();  // A takes far longer than one poll
  EXPECT_EQ(*b.runs, 0);
  EXPECT_EQ(scheduler_.waiters().size(), 2u);

  // A's failure comes back unchanged and frees the turn; B starts at its next poll.
  const SetupFailure rejected{
      SetupFailure::Case::storeOpen, std::nullopt,
      ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::storeOpenRejected, std::nullopt}};
  a.end->resume(std::unexpected(rejected));
  pump();
  EXPECT_EQ(first.get().error(), rejected);
  EXPECT_EQ(scheduler_.owner(), std::nullopt);
  nextPoll();
  EXPECT_EQ(*b.runs, 1);
  b.end->resume(BrowserSetupResult{});
  pump();
  EXPECT_TRUE(second.get().has_value());
  EXPECT_TRUE(scheduler_.waiters().empty());
}

TEST_F(StoreNavigationSchedulerTest, AWaitingNavigationGivesUpOnItsOwnDeadlineLivenessOrCancellation) {
  HeldNavigation running;
  auto holder = start(context(std::chrono::seconds(30)), running.navigation());

  HeldNavigation late;
  auto deadline = start(context(std::chrono::milliseconds(100)), late.navigation());
  HeldNavigation stale;
  auto staleFuture =
      start(context(std::chrono::seconds(30), SetupFailure::of(SetupFailure::Case::requestNoLongerActive)), stale.navigation());
  EXPECT_EQ(staleFuture.get().error(), SetupFailure::of(SetupFailure::Case::requestNoLongerActive));
  HeldNavigation cancelled;
  boost::asio::cancellation_signal cancel;
  auto cancelledFuture = start(context(std::chrono::seconds(30)), cancelled.navigation(), cancel.slot());
  cancel.emit(boost::asio::cancellation_type::terminal);
  pump();
  EXPECT_EQ(cancelledFuture.get().error(), SetupFailure::of(SetupFailure::Case::cancelled));

  for (int i = 0; i < 5 && !ended(deadline); ++i) nextPoll();
  EXPECT_EQ(deadline.get().error(), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  EXPECT_EQ(scheduler_.waiters().size(), 1u);
  EXPECT_FALSE(ended(holder));
  EXPECT_EQ(*late.runs + *stale.runs + *cancelled.runs, 0);
  running.end->resume(BrowserSetupResult{});
  pump();
  EXPECT_TRUE(holder.get().has_value());
}

TEST_F(StoreNavigationSchedulerTest, APassedDeadlineNeverRunsTheNavigationNorAsksTheLivenessCheck) {
  HeldNavigation navigation;
  int checks = 0;
  auto result = start(context(std::chrono::milliseconds(0), std::nullopt, &checks), navigation.navigation());
  EXPECT_EQ(result.get().error(), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(*navigation.runs, 0);
  EXPECT_TRUE(scheduler_.waiters().empty());
}

}  // namespace
}  // namespace wayfern

namespace wayfern {
namespace store_activation_wait_test {

using SetupFailure = ConversationBrowserConnectionSetupFailure;
using StoreFailure = ConversationBrowserStoreOpenFailure;

class StoreTargetActivationWaitTest : public ::testing::Test {
 protected:
  // Answers in turn from `answers`, then false for ever; counts its asks.
  BrowserSetupResult wait(std::chrono::milliseconds deadline, std::vector<std::expected<bool, StoreFailure>> answers) {
    asks_ = 0;
    ConversationBrowserStoreOpenContext context{clock_.continuousNow() + deadline, {}};
    StoreTargetActivationProbe probe = [this, answers]() -> boost::asio::awaitable<std::expected<bool, StoreFailure>> {
      const auto index = asks_++;
      co_return index < answers.size() ? answers[index] : std::expected<bool, StoreFailure>(false);
    };
    auto result = foundation::testing::futureOfAwaitable(
        io_.get_executor(),
        waitForStoreTargetActivation(clock_, context, std::chrono::seconds(1), std::chrono::milliseconds(20), probe));
    const auto pump = [this] {
      io_.restart();
      io_.poll();
    };
    pump();
    for (int step = 0; step < 200 && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++step) {
      clock_.advance(std::chrono::milliseconds(20), pump);
    }
    return result.get();
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  std::size_t asks_ = 0;
};

TEST_F(StoreTargetActivationWaitTest, TheWaitEndsWithTheProbeTheLimitOrTheDeadline) {
  const auto start = clock_.continuousNow();
  EXPECT_TRUE(wait(std::chrono::seconds(30), {true}).has_value());
  EXPECT_EQ(asks_, 1u);
  EXPECT_EQ(clock_.continuousNow(), start) << "no sleep before a first yes";

  EXPECT_TRUE(wait(std::chrono::seconds(30), {false, false, true}).has_value());
  EXPECT_EQ(asks_, 3u);

  const SetupFailure probeFailed{SetupFailure::Case::storeOpen, std::nullopt,
                            StoreFailure{StoreFailure::Case::accessibilityUnavailable, std::nullopt}};
  EXPECT_EQ(wait(std::chrono::seconds(30), {false, std::unexpected(probeFailed.storeOpenFailure.value())}).error(),
            probeFailed);

  const auto beforeLimit = clock_.continuousNow();
  const SetupFailure inactive{SetupFailure::Case::storeOpen, std::nullopt,
                         StoreFailure{StoreFailure::Case::targetActivationFailed, std::nullopt}};
  EXPECT_EQ(wait(std::chrono::seconds(30), {}).error(), inactive);
  EXPECT_EQ(clock_.continuousNow() - beforeLimit, std::chrono::seconds(1));

  // A deadline nearer than the limit: the deadline test of the pass after the last sleep comes first.
  EXPECT_EQ(wait(std::chrono::milliseconds(300), {}).error(), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
}

}  // namespace store_activation_wait_test
}  // namespace wayfern
