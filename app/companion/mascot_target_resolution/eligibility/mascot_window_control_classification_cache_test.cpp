#include "app/companion/mascot_target_resolution/eligibility/mascot_window_control_classification_cache.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <future>

#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_standard_control_source.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern {
namespace mascot_window_control_classification_cache_test {

using namespace std::chrono_literals;
using Outcome = WindowStandardControlClassificationOutcome;
using Retention = MascotWindowControlClassificationCacheRetention;
using foundation::test_support::isReady;

constexpr WindowIdentity kWindow{31, 700};
constexpr WindowIdentity kOtherWindow{32, 700};
constexpr auto kDeadline = 2s;

Outcome unavailable() {
  return Outcome::unavailable{AccessibilityObservationFailure::attributeRead{
      kWindow, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::apiDisabled}};
}

class MascotWindowControlClassificationCacheTest : public ::testing::Test {
 protected:
  std::future<WindowStandardControlClassification> request(WindowIdentity identity = kWindow,
                                                           boost::asio::cancellation_slot cancellation = {}) {
    auto future =
        foundation::testing::futureOfAwaitable(io.get_executor(), cache.classification(identity), cancellation);
    io.poll();
    return future;
  }

  // Requests and expects the answer at once (from the cache, or from a source that answers at once).
  Outcome answerOf(WindowIdentity identity = kWindow) {
    auto answer = request(identity);
    EXPECT_TRUE(isReady(answer)) << "no answer at once";
    return answer.get().outcome;
  }

  void advance(foundation::Clock::Duration by) {
    clock.advance(by, [this] { io.poll(); });
  }

  std::optional<Retention> retentionOf(WindowIdentity identity = kWindow) const {
    const auto entry = cache.entries().find(identity);
    if (entry == cache.entries().end()) return std::nullopt;
    return entry->second.retention;
  }

  Retention retryAt(foundation::Clock::Duration fromStart) const {
    return Retention::retryAfter{start + std::chrono::duration_cast<foundation::ContinuousClock::duration>(fromStart)};
  }

  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepPolling =
      boost::asio::make_work_guard(io);
  foundation::VirtualClock clock;
  const foundation::ContinuousClock::time_point start = clock.continuousNow();
  std::shared_ptr<testing::ScriptedStandardControlSource> source = std::make_shared<testing::ScriptedStandardControlSource>();
  MascotWindowControlClassificationCache cache{source, clock, kDeadline};
};

TEST_F(MascotWindowControlClassificationCacheTest, ConcurrentRequestsShareOneClassification) {
  source->hold(kWindow);
  auto first = request();
  auto second = request();
  EXPECT_EQ(source->callCount(kWindow), 1);
  EXPECT_TRUE(cache.hasRunningTask(kWindow));
  EXPECT_FALSE(isReady(first));
  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(first) && isReady(second));
  EXPECT_EQ(first.get().outcome, testing::ScriptedStandardControlSource::allControls());
  EXPECT_EQ(second.get().outcome, testing::ScriptedStandardControlSource::allControls());
  EXPECT_FALSE(cache.hasRunningTask(kWindow));
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
}

TEST_F(MascotWindowControlClassificationCacheTest, APositiveAnswerIsNeverAskedAgainWithinTheScope) {
  EXPECT_EQ(answerOf(), testing::ScriptedStandardControlSource::allControls());
  advance(1h);
  source->setOutcome(kWindow, Outcome::controls{});
  EXPECT_EQ(answerOf(), testing::ScriptedStandardControlSource::allControls());
  EXPECT_EQ(source->callCount(kWindow), 1);
}

TEST_F(MascotWindowControlClassificationCacheTest, NegativeAnswersAreRetriedAfterOneAndAHalfThenFiveSeconds) {
  source->setOutcome(kWindow, unavailable());
  struct Step {
    foundation::Clock::Duration at;  // from the start
    int callsAfter;
    std::optional<foundation::Clock::Duration> retryAt;
  };
  const Step steps[] = {
      {0s, 1, 1500ms},           // first answer: retried 1.5 s later
      {1499ms, 1, 1500ms},       // still cached
      {1500ms, 2, 6500ms},       // an entry due now is expired; the second negative waits 5 s
      {6499ms, 2, 6500ms},
      {7s, 3, 12s},              // asked late: 5 s from that answer
      {12s, 4, 17s},
  };
  for (const auto& step : steps) {
    advance(step.at - (clock.continuousNow() - start));
    EXPECT_EQ(answerOf(), unavailable());
    EXPECT_EQ(source->callCount(kWindow), step.callsAfter) << "at " << step.at.count();
    EXPECT_EQ(retentionOf(), retryAt(*step.retryAt)) << "at " << step.at.count();
  }
}

TEST_F(MascotWindowControlClassificationCacheTest, APositiveAnswerAfterRetriesEndsTheAsking) {
  source->setOutcome(kWindow, Outcome::notAccessibilityTopLevelWindow{});
  answerOf();
  advance(1500ms);
  source->setOutcome(kWindow, Outcome::controls{{WindowStandardControl::close}});
  EXPECT_EQ(answerOf(), Outcome(Outcome::controls{{WindowStandardControl::close}}));
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
  EXPECT_FALSE(cache.isRetrying(kWindow));
  advance(1h);
  answerOf();
  EXPECT_EQ(source->callCount(kWindow), 2);
}

TEST_F(MascotWindowControlClassificationCacheTest, InvalidationForgetsNegativeAnswersAndTheirRetries) {
  source->setOutcome(kWindow, Outcome::controls{});
  answerOf(kWindow);
  answerOf(kOtherWindow);
  advance(1500ms);
  answerOf(kWindow);  // the second negative: 5 s
  ASSERT_EQ(retentionOf(kWindow), retryAt(6500ms));
  const auto scopeBefore = cache.scopeID();

  cache.invalidateUnconfirmed();
  EXPECT_NE(cache.scopeID(), scopeBefore);
  EXPECT_EQ(retentionOf(kOtherWindow), Retention(Retention::retained{}));
  EXPECT_EQ(retentionOf(kWindow), std::nullopt);

  advance(1ms);
  answerOf(kWindow);
  answerOf(kOtherWindow);
  EXPECT_EQ(source->callCount(kWindow), 3);       // asked again at once
  EXPECT_EQ(source->callCount(kOtherWindow), 1);  // its controls were confirmed
  EXPECT_EQ(retentionOf(kWindow), retryAt(1501ms + 1500ms));  // a first negative answer again
}

TEST_F(MascotWindowControlClassificationCacheTest, AResetForgetsEveryAnswer) {
  answerOf(kWindow);
  cache.resetScope();
  EXPECT_TRUE(cache.entries().empty());
  answerOf(kWindow);
  EXPECT_EQ(source->callCount(kWindow), 2);
}

TEST_F(MascotWindowControlClassificationCacheTest, AnAnswerFromBeforeAResetReachesItsRequesterButIsNotKept) {
  source->hold(kWindow);
  auto early = request();
  cache.resetScope();
  EXPECT_FALSE(cache.hasRunningTask(kWindow));
  auto late = request();  // a new classification, not the running one
  EXPECT_EQ(source->callCount(kWindow), 2);
  auto joining = request();
  EXPECT_EQ(source->callCount(kWindow), 2);

  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(early) && isReady(late) && isReady(joining));
  EXPECT_EQ(early.get().outcome, testing::ScriptedStandardControlSource::allControls());
  // Only the answer of the current scope is kept; the early one did not drop the running one's task.
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
  EXPECT_FALSE(cache.hasRunningTask(kWindow));
}

TEST_F(MascotWindowControlClassificationCacheTest, AnAnswerArrivingAfterAResetLeavesTheCacheEmpty) {
  source->hold(kWindow);
  auto early = request();
  cache.resetScope();
  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(early));
  EXPECT_TRUE(cache.entries().empty());
  answerOf();
  EXPECT_EQ(source->callCount(kWindow), 2);
}

TEST_F(MascotWindowControlClassificationCacheTest, AClassificationThatNeverAnswersIsUnavailableAtItsDeadline) {
  source->hold(kWindow);
  auto answer = request();
  advance(kDeadline - 1ms);
  EXPECT_FALSE(isReady(answer));
  advance(1ms);
  ASSERT_TRUE(isReady(answer));
  EXPECT_EQ(answer.get().outcome,
            Outcome(Outcome::unavailable{AccessibilityObservationFailure::attributeRead{
                kWindow, AccessibilityAttribute::standardWindowControls, AccessibilityFailureCode::Case::cannotComplete}}));
  // Cached like any negative answer, and retried once that has expired, with a deadline of its own.
  EXPECT_EQ(retentionOf(), retryAt(kDeadline + 1500ms));
  advance(1499ms);
  EXPECT_EQ(answerOf().value.index(), Outcome(unavailable()).value.index());
  advance(1ms);
  auto retry = request();
  advance(kDeadline);
  ASSERT_TRUE(isReady(retry));
  EXPECT_EQ(retry.get().outcome.value.index(), Outcome(unavailable()).value.index());
  EXPECT_EQ(retentionOf(), retryAt(2 * kDeadline + 1500ms + 5s));
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
}

TEST_F(MascotWindowControlClassificationCacheTest, ARetryJoinsTheCallStillRunningPastItsDeadline) {
  source->hold(kWindow);
  auto expired = request();
  advance(kDeadline + 1500ms);
  ASSERT_TRUE(isReady(expired));
  // The first call has not answered yet: the retry waits for it instead of asking a second time.
  auto retry = request();
  EXPECT_EQ(source->callCount(kWindow), 1);
  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(retry));
  EXPECT_EQ(retry.get().outcome, testing::ScriptedStandardControlSource::allControls());
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
}

TEST_F(MascotWindowControlClassificationCacheTest, AfterAResetTheWindowIsAskedAgainEvenWhileAnOldCallRuns) {
  source->hold(kWindow);
  auto expired = request();
  advance(kDeadline);
  ASSERT_TRUE(isReady(expired));
  cache.resetScope();
  auto fresh = request();
  EXPECT_EQ(source->callCount(kWindow), 2);
  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(fresh));
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
}

TEST_F(MascotWindowControlClassificationCacheTest, AnAnswerInTimeEndsTheDeadline) {
  source->hold(kWindow);
  auto answer = request();
  advance(kDeadline / 2);
  source->release(kWindow);
  io.poll();
  ASSERT_TRUE(isReady(answer));
  EXPECT_EQ(answer.get().outcome, testing::ScriptedStandardControlSource::allControls());
  EXPECT_EQ(clock.pendingSleeperCount(), 0u);
  advance(kDeadline);
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
}

TEST_F(MascotWindowControlClassificationCacheTest, ARequesterCancelledMeanwhileLeavesTheAnswerKept) {
  source->hold(kWindow);
  boost::asio::cancellation_signal cancelling;
  auto abandoned = request(kWindow, cancelling.slot());
  cancelling.emit(boost::asio::cancellation_type::terminal);
  io.poll();
  ASSERT_TRUE(isReady(abandoned));
  EXPECT_TRUE(foundation::test_support::endedCancelled(abandoned));

  source->release(kWindow);
  io.poll();
  EXPECT_FALSE(cache.hasRunningTask(kWindow));
  EXPECT_EQ(retentionOf(), Retention(Retention::retained{}));
  answerOf();
  EXPECT_EQ(source->callCount(kWindow), 1);
}

}  // namespace mascot_window_control_classification_cache_test
}  // namespace wayfern
