#include "app/computer_use/scan_scroll/observation/scan_scroll_settler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Settled = std::expected<MacOSComputerScanScrollSettler::Outcome, ComputerScanScrollFailure>;

platform::TextObservation settledObservation(std::string text) { return {{{std::move(text), 0.9f}}, {0.1, 0.5, 0.5, 0.1}}; }

class ScanScrollSettlerTest : public ScanScrollObservationFixture {
 protected:
  ScanScrollSettlerTest() { setWindowChildren({text("First row", 50, 80)}); }

  // The page as it was before the scroll: the same surface, with the same pixels, other pixels in every
  // row, one other sample in every third row (lines of short text moved: little of the region's grey
  // changed, but over many rows), or in a band of 12 rows (a row highlighted under the pointer).
  enum class Before { samePixels, everyRowOther, everyThirdRowOther, bandOther };
  MacOSComputerScanScrollPage pageBeforeTheScroll(Before before) {
    auto page = run(observer.observe(request, false));
    EXPECT_TRUE(page);
    auto& samples = page->visualFingerprint->samples;
    const auto otherSampleOfRow = [&](int row) {
      auto& sample = samples[static_cast<std::size_t>(row) * MacOSComputerScanScrollVisualFingerprint::kColumns + 7];
      sample = static_cast<std::uint8_t>(sample + 128);
    };
    for (int row = 0; row < MacOSComputerScanScrollVisualFingerprint::kRows; ++row) {
      if (before == Before::everyThirdRowOther && row % 3 == 0) otherSampleOfRow(row);
      if (before == Before::bandOther && row >= 100 && row < 112) otherSampleOfRow(row);
    }
    if (before == Before::everyRowOther) samples.assign(samples.size(), 0);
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

TEST_F(ScanScrollSettlerTest, ARegionThatMovedEndsOnItsFirstTwoAlikeFramesWhichGiveThePage) {
  for (const auto before : {Before::everyRowOther, Before::everyThirdRowOther}) {
    SCOPED_TRACE(static_cast<int>(before));
    const auto previous = pageBeforeTheScroll(before);
    recognizer.addAnswer(std::vector{settledObservation("Settled text")});
    const auto calls = recognizer.calls().size();
    const auto outcome = settle(previous);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, MacOSComputerScanScrollSettler::Outcome::Case::page);
    // Samples at 0 (moved, nothing to compare) and 30 (the same frame): the second is the page, its
    // text recognised from its own image, with no capture taken again.
    EXPECT_EQ(elapsed(), 30ms);
    EXPECT_EQ(observations(), 2u);
    ASSERT_EQ(recognizer.calls().size(), calls + 1);
    ASSERT_TRUE(outcome->page);
    EXPECT_EQ(outcome->page->lineTexts(), (std::vector<std::string>{"First row", "Settled text"}));
    EXPECT_EQ(outcome->movedAfter, foundation::Clock::Duration(0));
  }
}

// A caller that recognises the page itself gets the last sample back without its recognised text, and
// its recognition later gives the page the settle would have given, from the same capture.
TEST_F(ScanScrollSettlerTest, ASettledPageLeftToItsCallerIsTheLastSampleWhoseRecognitionGivesThePage) {
  const auto previous = pageBeforeTheScroll(Before::everyRowOther);
  recognizer.addAnswer(std::vector{settledObservation("Settled text")});
  const auto calls = recognizer.calls().size();
  captureCountBefore = screenshots.requests().size();
  const auto outcome = run(settler.settle(request, previous, clock.now() + 15s, false));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->page);
  EXPECT_TRUE(outcome->recognitionPending);
  EXPECT_EQ(recognizer.calls().size(), calls);
  EXPECT_EQ(outcome->page->lineTexts(), (std::vector<std::string>{"First row"}));
  const auto recognized = run(observer.recognize(request, *outcome->page));
  ASSERT_TRUE(recognized);
  EXPECT_EQ(recognized->lineTexts(), (std::vector<std::string>{"First row", "Settled text"}));
  EXPECT_EQ(recognizer.calls().size(), calls + 1);
  EXPECT_EQ(observations(), 2u);
}

// A region that shows no movement is watched for the whole settle window: a band of changed rows is no
// movement.
TEST_F(ScanScrollSettlerTest, ARegionThatDidNotMoveIsWatchedForTheWholeSettleWindow) {
  struct Case {
    const char* name;
    Before before;
    std::chrono::milliseconds elapsed;
    std::size_t observations;
  };
  for (const auto& testCase : {
           // Samples every 30 ms from 0 to 1170, then the window's end; the last sample is the page.
           Case{"same pixels", Before::samePixels, 1200ms, 40},
           Case{"a highlighted row band", Before::bandOther, 1200ms, 40},
       }) {
    SCOPED_TRACE(testCase.name);
    const auto previous = pageBeforeTheScroll(testCase.before);
    recognizer.addAnswer(std::vector<platform::TextObservation>{});
    const auto calls = recognizer.calls().size();
    const auto outcome = settle(previous);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(elapsed(), testCase.elapsed);
    EXPECT_EQ(observations(), testCase.observations);
    EXPECT_EQ(recognizer.calls().size(), calls + 1);
    EXPECT_FALSE(outcome->movedAfter);
  }
}

// The pauses alone: the samples cost no time on the virtual clock, so they are the whole settle.
TEST_F(ScanScrollSettlerTest, ThePausesBetweenSamplesAreTheScansSettleWait) {
  struct Case {
    const char* name;
    Before before;
    std::int64_t waitedMs;
    std::int64_t pauses;
  };
  for (const auto& testCase : {Case{"moved and held still", Before::everyRowOther, 30, 1}, Case{"did not move", Before::samePixels, 1200, 40}}) {
    const auto previous = pageBeforeTheScroll(testCase.before);
    recognizer.addAnswer(std::vector<platform::TextObservation>{});
    const auto metrics = scanMetrics();
    ASSERT_TRUE(settle(previous, std::nullopt, {}, metrics)) << testCase.name;
    const auto state = metrics->state();
    EXPECT_EQ(state.milliseconds.at("settleWaitMs"), testCase.waitedMs) << testCase.name;
    EXPECT_EQ(state.counts.at("settleWaitMs"), testCase.pauses) << testCase.name;
  }
}

TEST_F(ScanScrollSettlerTest, ADeadlineAlreadyReachedGivesOneSampleThenThePage) {
  const auto previous = pageBeforeTheScroll(Before::everyRowOther);
  recognizer.addAnswer(std::vector<platform::TextObservation>{});
  const auto outcome = settle(previous, clock.now());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(elapsed(), 0ms);
  EXPECT_EQ(observations(), 2u);
  EXPECT_EQ(recognizer.calls().size(), 1u);
}

TEST_F(ScanScrollSettlerTest, ASampleOnAnotherSurfaceIsReturnedAtOnceWithoutRecognition) {
  auto previous = pageBeforeTheScroll(Before::everyRowOther);
  previous.windowFrame.height += 10;
  const auto outcome = settle(previous);
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->page);
  EXPECT_EQ(observations(), 1u);
  EXPECT_TRUE(recognizer.calls().empty());
  EXPECT_EQ(outcome->page->lineTexts(), (std::vector<std::string>{"First row"}));
}

TEST_F(ScanScrollSettlerTest, AnObservationFailureEndsTheSettle) {
  const auto previous = pageBeforeTheScroll(Before::everyRowOther);
  desktop.closeWindow(kWindow);
  const auto failed = settle(previous);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(failed.error().capture);
  EXPECT_EQ(failed.error().capture->kind, ComputerCaptureFailure::Case::surfaceChanged);
}

// A settle the test's limit cuts short is cancelled and has ended when the failure is reported: the
// blocking reads it awaits use the fixture's members, which the failed test then destroys.
TEST_F(ScanScrollSettlerTest, ASettlePastTheTestsLimitHasEndedWhenItsFailureIsReported) {
  const auto previous = pageBeforeTheScroll(Before::samePixels);
  runLimit = 100ms;
  std::atomic<int> readsUnderWay = 0;
  std::atomic<bool> slowed = false;
  readIdentity = [this, &readsUnderWay, &slowed](std::int32_t processID)
      -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
    ++readsUnderWay;
    // A surface read that outlasts the limit, as on a machine too loaded for it.
    if (!slowed.exchange(true)) std::this_thread::sleep_until(runDeadline + 50ms);
    --readsUnderWay;
    if (processID != kTarget) return std::unexpected(platform::ProcessIdentityReadFailure{});
    return ownerIdentity;
  };
  EXPECT_THROW(settle(previous), std::runtime_error);
  EXPECT_TRUE(slowed);
  EXPECT_EQ(readsUnderWay, 0);
}

TEST_F(ScanScrollSettlerTest, CancellationDuringAPauseFailsWithTheCancellationFailure) {
  const auto previous = pageBeforeTheScroll(Before::everyRowOther);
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
