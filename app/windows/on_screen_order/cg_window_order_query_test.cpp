#include "app/windows/on_screen_order/cg_window_order_query.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <optional>

#include "app/windows/accessibility_source/testing/deferred_accessibility_call_lanes.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""ns;
using OrderFailure = OnScreenWindowOrderingFailure;
using OrderResult = std::expected<OnScreenWindowOrderSnapshot, OrderFailure>;
using platform::SimulatedDesktopOperation;

class CGWindowOrderQueryTest : public ::testing::Test {
 protected:
  CGWindowOrderQueryTest()
      : desktop(&clock),
        query(io.get_executor(), testing::deferredAccessibilityCallLanes(io.get_executor())(),
              std::shared_ptr<platform::WindowListQueries>(std::shared_ptr<void>(), &desktop), clock) {
    desktop.addWindow({.windowID = 30, .ownerProcessID = 300, .bounds = {0, 0, 640, 480}});
    desktop.addWindow({.windowID = 20, .ownerProcessID = 200, .bounds = {40, 30, 800, 600}, .alpha = 0.5});
  }

  OrderResult ask(std::optional<std::chrono::nanoseconds> maximumAge) {
    auto answer = foundation::testing::futureOfAwaitable(
        io.get_executor(), query.queryOnScreenOrder(maximumAge.value_or(0ns), !maximumAge.has_value()));
    io.poll();
    if (!foundation::test_support::isReady(answer)) {
      ADD_FAILURE() << "the query did not end";
      return std::unexpected(OrderFailure::queryUnavailable{});
    }
    return answer.get();
  }
  std::size_t listCalls() const { return desktop.callCount(SimulatedDesktopOperation::copyOnScreenWindowList); }

  boost::asio::io_context io;
  foundation::test_support::PollGuard pollGuard{io.get_executor()};
  foundation::VirtualClock clock;
  platform::SimulatedDesktop desktop;
  CGWindowOrderQuery query;
};

TEST_F(CGWindowOrderQueryTest, AFreshQueryListsTheOnScreenWindowsFrontToBackWithWindowServerEvidence) {
  desktop.addWindow({.windowID = 40, .ownerProcessID = 400, .onScreen = false});
  desktop.addWindow({.windowID = 1, .ownerProcessID = 1, .desktopElement = true});
  const auto before = std::chrono::system_clock::now();
  const auto snapshot = ask(std::nullopt);
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->candidates.size(), 2u);
  EXPECT_EQ(snapshot->candidates[0],
            (OnScreenWindowCandidate{
                {20, 200}, 0, {{40, 30, 800, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 0.5}));
  EXPECT_EQ(snapshot->candidates[1].identity, (WindowIdentity{30, 300}));
  EXPECT_EQ(snapshot->candidates[1].orderIndex, 1);
  EXPECT_EQ(snapshot->evidence.source, WindowEvidenceSource::windowServer);
  EXPECT_EQ(snapshot->evidence.reliability, WindowEvidenceReliability::authoritative);
  EXPECT_GE(snapshot->evidence.observedAt, before);
  EXPECT_EQ(listCalls(), 1u);
}

TEST_F(CGWindowOrderQueryTest, ASnapshotIsReusedOnlyWhileStrictlyYoungerThanTheMaximumAge) {
  // Reading the list takes 5 ms; the snapshot's age counts from when it had been decoded.
  desktop.setCallLatency(SimulatedDesktopOperation::copyOnScreenWindowList, 5ms);
  const auto first = ask(std::nullopt);
  ASSERT_TRUE(first);
  desktop.raiseWindow(30);

  clock.advance(49ms);
  const auto reused = ask(50ms);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->evidence, first->evidence);
  EXPECT_EQ(reused->candidates, first->candidates);
  EXPECT_EQ(listCalls(), 1u);

  clock.advance(1ms);  // exactly as old as the maximum age
  const auto fresh = ask(50ms);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->evidence.id, first->evidence.id);
  EXPECT_EQ(fresh->candidates[0].identity, (WindowIdentity{30, 300}));
  EXPECT_EQ(listCalls(), 2u);
  // The new snapshot is the one retained: a wider maximum age gets it, not the first.
  EXPECT_EQ(ask(100ms)->evidence, fresh->evidence);
  EXPECT_EQ(listCalls(), 2u);
}

TEST_F(CGWindowOrderQueryTest, AFreshQueryNeverReusesButIsRetainedForLaterCallers) {
  const auto first = ask(std::nullopt);
  const auto second = ask(std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_NE(second->evidence.id, first->evidence.id);
  EXPECT_EQ(listCalls(), 2u);
  EXPECT_EQ(ask(100ms)->evidence, second->evidence);
  EXPECT_EQ(listCalls(), 2u);
}

TEST_F(CGWindowOrderQueryTest, AMaximumAgeNotAboveZeroFailsEvenWithAFreshSnapshot) {
  ASSERT_TRUE(ask(std::nullopt));
  for (const std::chrono::nanoseconds age : {0ns, std::chrono::nanoseconds(-1ms)}) {
    const auto answer = ask(age);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), OrderFailure(OrderFailure::nonPositiveReuseMaximumAge{age}));
  }
  EXPECT_EQ(listCalls(), 1u);
}

TEST_F(CGWindowOrderQueryTest, WithoutARetainedSnapshotAMaximumAgeReadsTheList) {
  EXPECT_TRUE(ask(100ms));
  EXPECT_EQ(listCalls(), 1u);
}

TEST_F(CGWindowOrderQueryTest, AFailedReadLeavesTheRetainedSnapshotInPlace) {
  const auto good = ask(std::nullopt);
  ASSERT_TRUE(good);

  // A record seen twice, then no list at all.
  const auto record = desktop.copyOnScreenWindowList()->front();
  desktop.replaceNextWindowList(platform::WindowRecordList{record, record});
  const auto duplicate = ask(std::nullopt);
  ASSERT_FALSE(duplicate);
  EXPECT_EQ(duplicate.error(), OrderFailure(OrderFailure::duplicateIdentity{{20, 200}, 0, 1}));
  desktop.failNextCalls(SimulatedDesktopOperation::copyOnScreenWindowList, 1);
  const auto unavailable = ask(std::nullopt);
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error(), OrderFailure(OrderFailure::queryUnavailable{}));

  clock.advance(20ms);
  EXPECT_EQ(ask(50ms)->evidence, good->evidence);
}

TEST_F(CGWindowOrderQueryTest, ACallerOnAnotherExecutorIsAnsweredOnTheMainExecutor) {
  // The retained snapshot is main-executor state: a caller elsewhere is answered once the main
  // executor has run its query.
  boost::asio::io_context callerContext;
  auto answer = foundation::testing::futureOfAwaitable(callerContext.get_executor(), query.queryOnScreenOrder(0ns, true));
  callerContext.poll();
  EXPECT_EQ(listCalls(), 0u);
  io.poll();
  EXPECT_EQ(listCalls(), 1u);
  callerContext.poll();
  ASSERT_TRUE(foundation::test_support::isReady(answer));
  EXPECT_TRUE(answer.get());
}

// The simulated list, read as the window server's is: by a wait that a debug build refuses on a strand.
class WaitingWindowList final : public platform::WindowListQueries {
 public:
  explicit WaitingWindowList(platform::WindowListQueries& list) : list_(list) {}
  std::optional<platform::WindowRecordList> copyWindowRecords(std::uint32_t windowID) override {
    foundation::assertBlockingAllowed("a window record read");
    return list_.copyWindowRecords(windowID);
  }
  std::optional<platform::WindowRecordList> copyWindowRecords(std::span<const std::uint32_t> windowIDs) override {
    foundation::assertBlockingAllowed("a window record read");
    return list_.copyWindowRecords(windowIDs);
  }
  std::optional<platform::WindowRecordList> copyOnScreenWindowList() override {
    foundation::assertBlockingAllowed("an on-screen list read");
    return list_.copyOnScreenWindowList();
  }

 private:
  platform::WindowListQueries& list_;
};

TEST_F(CGWindowOrderQueryTest, TheListIsReadOnTheBlockingLaneNotOnTheMainExecutorsStrand) {
  foundation::BlockingExecutor pool;
  CGWindowOrderQuery waiting(io.get_executor(), blockingAccessibilityCallLanes(pool)(),
                             std::make_shared<WaitingWindowList>(desktop), clock);
  const auto snapshot = foundation::testing::waitOnIoContext(
      io, foundation::testing::futureOfAwaitable(io.get_executor(), waiting.queryOnScreenOrder(0ns, true)),
      std::chrono::seconds(10), "the on-screen order");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->candidates.size(), 2u);
}

}  // namespace
}  // namespace wayfern
