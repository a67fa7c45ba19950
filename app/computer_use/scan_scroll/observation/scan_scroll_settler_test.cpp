#include "app/computer_use/scan_scroll/observation/scan_scroll_settler.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Settled = std::expected<MacOSComputerScanScrollSettler::Outcome, ComputerScanScrollFailure>;

platform::TextObservation settledObservation(std::string text) { return {{{std::move(text), 0.9f}}, {0.1, 0.5, 0.5, 0.1}}; }

class ScanScrollSettlerTest : public ScanScrollObservationFixture {
 protected:
  ScanScrollSettlerTest() { setWindowChildren({text("First row", 50, 80)}); }

  // The page as it was before the scroll: the same surface, with or without other pixels.
  MacOSComputerScanScrollPage pageBeforeTheScroll(bool sameImage) {
    auto page = run(observer.observe(request, false));
    EXPECT_TRUE(page);
    if (!sameImage) page->visualFingerprint->samples.assign(page->visualFingerprint->samples.size(), 0);
    return *page;
  }
  Settled settle(const MacOSComputerScanScrollPage& previous, std::optional<foundation::Clock::TimePoint> deadline = std::nullopt,
                 boost::asio::cancellation_slot cancellation = {}, std::shared_ptr<MacOSComputerScanScrollMetrics> metrics = nullptr) {
    captureCountBefore = screenshots.requests().size();
    start = clock.now();
    return run(settler.settle(request, previous, deadline.value_or(clock.now() + 15s)), std::move(metrics), cancellation);
  }
  std::size_t observations() const { return screenshots.requests().size() - captureCountBefore; }
  std::chrono::milliseconds elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start); }

  ComputerScanScrollRequest request = pointerRequest("combined");
  MacOSComputerScanScrollSettler settler{observer};
  std::size_t captureCountBefore = 0;
  foundation::Clock::TimePoint start;
};

TEST_F(ScanScrollSettlerTest, ARegionThatMovedAndHoldsStillIsAcceptedOnceStableFor180Milliseconds) {
  const auto previous = pageBeforeTheScroll(false);
  recognizer.addAnswer(std::vector{settledObservation("Settled text")});
  const auto outcome = settle(previous);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, MacOSComputerScanScrollSettler::Outcome::Case::page);
  // Samples at 0 (nothing to compare), 100 (agreement from here), 200 (young), 300 (accepted), then the
  // page itself, the only observation that recognises text.
  EXPECT_EQ(elapsed(), 300ms);
  EXPECT_EQ(observations(), 5u);
  ASSERT_EQ(recognizer.calls().size(), 1u);
  ASSERT_TRUE(outcome->page);
  EXPECT_EQ(outcome->page->lineTexts(), (std::vector<std::string>{"First row", "Settled text"}));
}

TEST_F(ScanScrollSettlerTest, ARegionThatDidNotMoveIsWatchedForTheWholeWindow) {
  const auto previous = pageBeforeTheScroll(true);
  recognizer.addAnswer(std::vector<platform::TextObservation>{});
  const auto outcome = settle(previous);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(elapsed(), 1200ms);
  // Samples every 100 ms from 0 to 1100, then the final observation at the window's end.
  EXPECT_EQ(observations(), 13u);
  EXPECT_EQ(recognizer.calls().size(), 1u);
}

// The pauses alone: the samples cost no time on the virtual clock, so they are the whole settle.
TEST_F(ScanScrollSettlerTest, ThePausesBetweenSamplesAreTheScansSettleWait) {
  struct Case {
    const char* name;
    bool regionMoved;
    std::int64_t waitedMs;
    std::int64_t pauses;
  };
  for (const auto& testCase : {Case{"moved and held still", true, 300, 3}, Case{"did not move", false, 1200, 12}}) {
    const auto previous = pageBeforeTheScroll(!testCase.regionMoved);
    recognizer.addAnswer(std::vector<platform::TextObservation>{});
    const auto metrics = scanMetrics();
    ASSERT_TRUE(settle(previous, std::nullopt, {}, metrics)) << testCase.name;
    const auto state = metrics->state();
    EXPECT_EQ(state.milliseconds.at("settleWaitMs"), testCase.waitedMs) << testCase.name;
    EXPECT_EQ(state.counts.at("settleWaitMs"), testCase.pauses) << testCase.name;
  }
}

TEST_F(ScanScrollSettlerTest, ADeadlineAlreadyReachedGivesOneSampleThenThePage) {
  const auto previous = pageBeforeTheScroll(false);
  recognizer.addAnswer(std::vector<platform::TextObservation>{});
  const auto outcome = settle(previous, clock.now());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(elapsed(), 0ms);
  EXPECT_EQ(observations(), 2u);
  EXPECT_EQ(recognizer.calls().size(), 1u);
}

TEST_F(ScanScrollSettlerTest, ASampleOnAnotherSurfaceIsReturnedAtOnceWithoutRecognition) {
  auto previous = pageBeforeTheScroll(false);
  previous.windowFrame.height += 10;
  const auto outcome = settle(previous);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->page);
  EXPECT_EQ(observations(), 1u);
  EXPECT_TRUE(recognizer.calls().empty());
  EXPECT_EQ(outcome->page->lineTexts(), (std::vector<std::string>{"First row"}));
}

TEST_F(ScanScrollSettlerTest, AnObservationFailureEndsTheSettle) {
  const auto previous = pageBeforeTheScroll(false);
  desktop.closeWindow(kWindow);
  const auto failed = settle(previous);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(failed.error().capture);
  EXPECT_EQ(failed.error().capture->kind, ComputerCaptureFailure::Case::surfaceChanged);
}

TEST_F(ScanScrollSettlerTest, CancellationDuringAPauseFailsWithTheCancellationFailure) {
  const auto previous = pageBeforeTheScroll(false);
  boost::asio::cancellation_signal cancel;
  onIdle = [&] {
    if (clock.pendingSleeperCountDueBy(clock.now() + 100ms) > 0) cancel.emit(boost::asio::cancellation_type::terminal);
  };
  const auto outcome = settle(previous, std::nullopt, cancel.slot());
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ComputerScanScrollFailure::Case::inspection);
  ASSERT_TRUE(outcome.error().inspection);
  EXPECT_EQ(*outcome.error().inspection, ComputerInspectFailure(ComputerInspectFailure::Case::cancelled, kWindow));
  EXPECT_EQ(observations(), 1u);
}

}  // namespace
}  // namespace wayfern
