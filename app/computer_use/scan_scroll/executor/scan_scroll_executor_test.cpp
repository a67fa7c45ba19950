#include "app/computer_use/scan_scroll/executor/scan_scroll_executor.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/computer_use/scan_scroll/executor/testing/scan_scroll_executor_fixture.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using testing::ScanScrollLongRegion;
using Stop = ComputerScanScrollStopReason;

class ScanScrollExecutorTest : public testing::ScanScrollExecutorFixture {
 protected:
  ComputerScanScrollFailure failureOf(foundation::Json arguments, std::optional<ComputerToolCallScope> scope = std::nullopt) {
    auto outcome = scan(std::move(arguments), std::move(scope));
    auto* failure = std::get_if<ComputerScanScrollFailure>(&outcome);
    if (failure == nullptr) {
      ADD_FAILURE() << "the scan did not fail";
      return {};
    }
    return *failure;
  }
  std::string continuationError(foundation::Json arguments, std::optional<ComputerToolCallScope> scope = std::nullopt) {
    const auto failure = failureOf(std::move(arguments), std::move(scope));
    EXPECT_EQ(failure.kind, ComputerScanScrollFailure::Case::invalidContinuation);
    return failure.code;
  }
};

TEST_F(ScanScrollExecutorTest, ALongListIsReadPageByPageEveryRowOnceInOrder) {
  const auto result = scanResult(pointerArguments({{"maxScrolls", 100}, {"timeoutMs", 60000}}));
  EXPECT_EQ(lines(result.text), rows(0, 120));
  // At the end of the list the centre and the four other points each confirm that nothing moves.
  EXPECT_EQ(result.stopReason, Stop::maximumScrollsReached);
  EXPECT_EQ(result.status, ComputerScanScrollStatus::moved);
  EXPECT_EQ(result.screens, static_cast<std::int64_t>(result.pageRecords.size()));
  EXPECT_GT(result.screens, 10);
  ASSERT_TRUE(result.pageRecords.front().imagePath);
  EXPECT_EQ(std::filesystem::path(*result.pageRecords.front().imagePath).filename(), "page-0001.png");
  for (const auto& record : result.pageRecords) EXPECT_TRUE(std::filesystem::exists(*record.imagePath)) << *record.imagePath;
  ASSERT_TRUE(result.evidencePath);
  EXPECT_TRUE(std::filesystem::exists(*result.evidencePath));
  ASSERT_TRUE(result.continuation);
  EXPECT_EQ(result.continuation->size(), 43u);
  EXPECT_EQ(result.continuation->rfind("region_", 0), 0u);
  ASSERT_TRUE(result.timings);
  EXPECT_NE(result.timings->find("scrollMs"), nullptr);
  EXPECT_EQ(result.textScope, "capturedPixels");
  // Every scroll went to the region's own point but the last four probes of the other points.
  const auto scrolls = region.scrolls();
  ASSERT_GE(scrolls.size(), 5u);
  EXPECT_EQ(scrolls[scrolls.size() - 5].actions.front().point, (ComputerPointerPoint{200, 150}));
  EXPECT_EQ(scrolls.back().actions.front().point, (ComputerPointerPoint{200, 240}));
  EXPECT_EQ(scrolls.front().delivery, ComputerPointerDelivery::backgroundOnly);
}

TEST_F(ScanScrollExecutorTest, ARowHighlightedUnderThePointerIsNoMovementAtTheEndOfTheList) {
  region.highlightRowsUnderThePointer();
  const auto result = scanResult(pointerArguments({{"maxScrolls", 100}, {"timeoutMs", 60000}}));
  EXPECT_EQ(lines(result.text), rows(0, 120));
  EXPECT_EQ(result.stopReason, Stop::maximumScrollsReached);
  EXPECT_TRUE(result.continuation);
}

TEST_F(ScanScrollExecutorTest, AnAccessibilityRegionStopsAtItsBoundaryWithAToken) {
  const auto result = scanResult(accessibilityArguments({{"maxScrolls", 100}, {"timeoutMs", 60000}}));
  EXPECT_EQ(lines(result.text), rows(0, 120));
  EXPECT_EQ(result.stopReason, Stop::boundaryReached);
  EXPECT_EQ(result.status, ComputerScanScrollStatus::atBoundary);
  EXPECT_EQ(result.boundary, ComputerScanScrollBoundary::bottom);
  EXPECT_EQ(result.moreContent, false);
  EXPECT_TRUE(result.continuation);
  ASSERT_TRUE(result.regionExecution);
  EXPECT_EQ(*result.regionExecution->findString("contentElementId"), "0/1");
  // Accessibility regions scroll in the background, whatever the request.
  for (const auto& scroll : region.scrolls()) EXPECT_EQ(scroll.delivery, ComputerPointerDelivery::backgroundOnly);
}

TEST_F(ScanScrollExecutorTest, ARegionAlreadyAtItsEndIsReadWithoutScrolling) {
  region.scrollTo(region.maximumOffset());
  const auto result = scanResult(accessibilityArguments());
  EXPECT_EQ(result.screens, 1);
  EXPECT_EQ(result.scrollsPerformed, 0);
  EXPECT_TRUE(region.scrolls().empty());
  EXPECT_EQ(result.stopReason, Stop::boundaryReached);
  EXPECT_EQ(result.boundary, ComputerScanScrollBoundary::bottom);
  EXPECT_TRUE(result.continuation);
  EXPECT_EQ(lines(result.text), rows(110, 120));
}

TEST_F(ScanScrollExecutorTest, AContinuationResumesWhereTheLastCallStoppedWithoutRepeatingText) {
  const auto first = scanResult(pointerArguments({{"maxScrolls", 2}}));
  EXPECT_EQ(first.stopReason, Stop::maximumScrollsReached);
  ASSERT_TRUE(first.continuation);
  const auto read = lines(first.text);
  ASSERT_FALSE(read.empty());
  const foundation::JsonObject resume{{"continuation", *first.continuation}, {"windowId", 77}};
  const auto second = scanResult(resume, turn("thread-1", "turn-2"));
  auto joined = read;
  for (const auto& line : lines(second.text)) joined.push_back(line);
  EXPECT_EQ(joined, rows(0, static_cast<std::uint32_t>(joined.size())));
  // Limits do not carry over: the default 15 scrolls.
  EXPECT_GT(second.scrollsPerformed, 2);
  // The token stays: resumed again, it is accepted again and gives a token of its own.
  region.scrollTo(0);
  const auto third = scanResult(resume);
  EXPECT_TRUE(third.continuation);
  EXPECT_NE(third.continuation, first.continuation);
}

TEST_F(ScanScrollExecutorTest, ContinuationsThatDoNotFitTheCursorAreRefusedBeforeAnythingRuns) {
  const auto stored = scanResult(pointerArguments({{"maxScrolls", 0}}));
  ASSERT_TRUE(stored.continuation);
  const auto token = *stored.continuation;
  const auto scrollsBefore = region.scrolls().size();
  struct Case {
    const char* name;
    foundation::Json arguments;
    std::optional<ComputerToolCallScope> scope;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"not an object", foundation::JsonArray{1}, std::nullopt, "expectedObject"},
      {"unknown token", foundation::JsonObject{{"continuation", "region_nothing"}, {"windowId", 77}}, std::nullopt,
       "continuationUnavailableOrWrongTarget"},
      {"token not a string", foundation::JsonObject{{"continuation", 5}, {"windowId", 77}}, std::nullopt,
       "continuationUnavailableOrWrongTarget"},
      {"no window", foundation::JsonObject{{"continuation", token}}, std::nullopt, "continuationUnavailableOrWrongTarget"},
      {"another window", foundation::JsonObject{{"continuation", token}, {"windowId", 78}}, std::nullopt,
       "continuationUnavailableOrWrongTarget"},
      {"the same direction given again", foundation::JsonObject{{"continuation", token}, {"windowId", 77}, {"direction", "down"}},
       std::nullopt, "continuationUnavailableOrWrongTarget"},
      {"another thread", foundation::JsonObject{{"continuation", token}, {"windowId", 77}}, turn("thread-2"),
       "continuationUnavailableOrWrongTarget"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(continuationError(c.arguments, c.scope), c.error);
  }
  EXPECT_EQ(region.scrolls().size(), scrollsBefore);
  const auto refused = scan(foundation::JsonObject{{"direction", "down"}});
  ASSERT_TRUE(std::holds_alternative<ComputerScanScrollRequestDecodingFailure>(refused));
  EXPECT_EQ(std::get<ComputerScanScrollRequestDecodingFailure>(refused).code(), "missingWindowId");
}

TEST_F(ScanScrollExecutorTest, AThreadKeepsSixteenCursorsThenScansGoOnWithoutTokens) {
  std::vector<std::string> tokens;
  for (int call = 0; call < 16; ++call) tokens.push_back(*scanResult(pointerArguments({{"maxScrolls", 0}})).continuation);
  const auto full = scanResult(pointerArguments({{"maxScrolls", 0}}));
  EXPECT_FALSE(full.continuation);
  EXPECT_EQ(full.continuationUnavailable, "continuationCapacityReached");
  EXPECT_FALSE(full.text.empty());
  // Earlier tokens still resume; another thread still gets tokens.
  EXPECT_TRUE(std::holds_alternative<ComputerScanScrollResult>(
      scan(foundation::JsonObject{{"continuation", tokens.front()}, {"windowId", 77}, {"maxScrolls", 0}})));
  EXPECT_TRUE(scanResult(pointerArguments({{"maxScrolls", 0}}), turn("thread-2")).continuation);
  // Released, the thread's tokens are gone and its place is free again.
  run(executor.releaseScopes(generation, *ThreadID::initValidatingAppServerValue("thread-1")));
  EXPECT_EQ(run(executor.storedCursors(turn())), 0u);
  EXPECT_EQ(run(executor.storedCursors()), 1u);
  EXPECT_EQ(continuationError(foundation::JsonObject{{"continuation", tokens.front()}, {"windowId", 77}}),
            "continuationUnavailableOrWrongTarget");
}

TEST_F(ScanScrollExecutorTest, TheRuntimesStopDropsTheTokensOfEveryThreadAndKeepsTheDebugConsoles) {
  const auto ofFirst = *scanResult(pointerArguments({{"maxScrolls", 0}})).continuation;
  const auto ofSecond = *scanResult(pointerArguments({{"maxScrolls", 0}}), turn("thread-2")).continuation;
  const auto ofDebug = *scanResult(pointerArguments({{"maxScrolls", 0}}), ComputerToolCallScope::debug()).continuation;
  run(executor.releaseRuntimeScopes());
  EXPECT_EQ(run(executor.storedCursors()), 1u);
  EXPECT_EQ(continuationError(foundation::JsonObject{{"continuation", ofFirst}, {"windowId", 77}}), "continuationUnavailableOrWrongTarget");
  EXPECT_EQ(continuationError(foundation::JsonObject{{"continuation", ofSecond}, {"windowId", 77}}, turn("thread-2")),
            "continuationUnavailableOrWrongTarget");
  EXPECT_TRUE(std::holds_alternative<ComputerScanScrollResult>(
      scan(foundation::JsonObject{{"continuation", ofDebug}, {"windowId", 77}, {"maxScrolls", 0}}, ComputerToolCallScope::debug())));
}

TEST_F(ScanScrollExecutorTest, ASecondScanOfTheSameWindowIsRefusedWhileTheFirstRuns) {
  auto first = foundation::testing::futureOfAwaitable(io.get_executor(), executor.execute(pointerArguments({{"maxScrolls", 3}}), turn()));
  // The first scan is admitted once it waits for its first settle.
  while (clock.pendingSleeperCountDueBy(clock.now() + std::chrono::milliseconds(100)) == 0) {
    io.restart();
    io.run_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(continuationError(pointerArguments()), "regionCollectionBusy");
  finish(first);
  EXPECT_TRUE(std::holds_alternative<ComputerScanScrollResult>(first.get()));
  // Once it ended, the window is free again.
  EXPECT_TRUE(std::holds_alternative<ComputerScanScrollResult>(scan(pointerArguments({{"maxScrolls", 0}}))));
}

TEST_F(ScanScrollExecutorTest, AReleasedScopeStopsItsRunningScanWithoutAToken) {
  auto scanning = foundation::testing::futureOfAwaitable(io.get_executor(), executor.execute(pointerArguments({{"maxScrolls", 20}}), turn()));
  while (region.scrolls().size() < 2) {
    io.restart();
    io.run_for(std::chrono::milliseconds(2));
    if (clock.pendingSleeperCountDueBy(clock.now() + std::chrono::milliseconds(100)) > 0) clock.advance(std::chrono::milliseconds(100));
  }
  auto releasing = foundation::testing::futureOfAwaitable(io.get_executor(), executor.release(turn("thread-1", "turn-9")));
  finish(releasing);
  finish(scanning);
  const auto outcome = scanning.get();
  ASSERT_TRUE(std::holds_alternative<ComputerScanScrollResult>(outcome));
  const auto& result = std::get<ComputerScanScrollResult>(outcome);
  EXPECT_EQ(result.stopReason, Stop::cancelled);
  EXPECT_EQ(result.status, ComputerScanScrollStatus::outcomeUnknown);
  EXPECT_EQ(result.unknownReason, ComputerScanScrollUnknownReason::notAttempted);
  EXPECT_FALSE(result.continuation);
  EXPECT_FALSE(result.continuationUnavailable);
}

// A page's text is recognised while the next scroll goes: a recognition that lasts until that scroll
// arrives holds nothing up, one page at a time, and the text stays every row once in order.
TEST_F(ScanScrollExecutorTest, EachPageIsRecognisedWhileTheNextScrollGoesAndTheRowsStayInOrder) {
  region.recognizeOnlyOnceTheNextScrollArrives(clock, std::chrono::seconds(2));
  const auto result = scanResult(pointerArguments({{"maxScrolls", 100}, {"timeoutMs", 60000}}));
  EXPECT_EQ(lines(result.text), rows(0, 120));
  EXPECT_EQ(result.stopReason, Stop::maximumScrollsReached);
  const auto recognitions = region.recognitions();
  EXPECT_EQ(recognitions.mostAtOnce, 1u);
  EXPECT_EQ(recognitions.running, 0u);
  // Every page but the first, recognised before the first scroll, went on while the next scroll went;
  // the end of the list's unchanged attempts are recognised at once.
  EXPECT_GE(recognitions.overlappedAScroll + 1, static_cast<std::size_t>(result.screens));
}

// The scope released while a page is recognised: the scan stops cancelled, its recognition cancelled
// and ended before the call returns, and the text read so far in order.
TEST_F(ScanScrollExecutorTest, AReleaseWhileAPageIsRecognisedEndsItsRecognitionBeforeTheCallReturns) {
  region.recognizeOnlyOnceTheNextScrollArrives(clock, std::chrono::seconds(5));
  bool released = false;
  region.whenARecognitionBegins([&](std::size_t scrolls) {
    if (scrolls < 3 || released) return;
    released = true;
    foundation::spawnTask(io, executor.release(turn("thread-1", "turn-9")), "scan release");
  });
  const auto outcome = scan(pointerArguments({{"maxScrolls", 20}, {"timeoutMs", 60000}}));
  const auto recognitions = region.recognitions();
  ASSERT_TRUE(released);
  ASSERT_TRUE(std::holds_alternative<ComputerScanScrollResult>(outcome));
  const auto& result = std::get<ComputerScanScrollResult>(outcome);
  EXPECT_EQ(result.stopReason, Stop::cancelled);
  EXPECT_FALSE(result.continuation);
  EXPECT_EQ(recognitions.running, 0u);
  EXPECT_EQ(recognitions.cancelled, 1u);
  const auto read = lines(result.text);
  ASSERT_GE(read.size(), 10u);
  EXPECT_EQ(read, rows(0, static_cast<std::uint32_t>(read.size())));
}

TEST_F(ScanScrollExecutorTest, AFailedScrollAfterThreePagesIsAnInterruptionThatKeepsWhatWasRead) {
  region.failScroll(3);
  const auto failure = failureOf(pointerArguments());
  ASSERT_EQ(failure.kind, ComputerScanScrollFailure::Case::interrupted);
  ASSERT_TRUE(failure.progress);
  const auto& progress = *failure.progress;
  EXPECT_EQ(progress.ifObject()->size(), 18u);
  EXPECT_EQ(*progress.findString("error"), "scanScrollInterrupted");
  EXPECT_EQ(*progress.findString("status"), "outcomeUnknown");
  EXPECT_EQ(*progress.find("pagesObserved")->ifInteger(), 3);
  EXPECT_EQ(*progress.find("scrollsPerformed")->ifInteger(), 2);
  EXPECT_EQ(*progress.find("scrollAttempts")->ifInteger(), 3);
  EXPECT_EQ(*progress.find("artifactFinalizationSucceeded")->ifBool(), true);
  EXPECT_TRUE(progress.find("textFile")->isNull());
  ComputerScanScrollFailure delivery;
  delivery.kind = ComputerScanScrollFailure::Case::pointer;
  delivery.pointer = ComputerPointerFailure{};
  delivery.pointer->windowID = 77;
  delivery.pointer->operation = ComputerPointerOperation::scroll;
  EXPECT_EQ(*progress.find("cause"), delivery.jsonValue());
  const auto* saved = progress.find("savedPages")->ifArray();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->size(), 3u);
  for (const auto& page : *saved) EXPECT_EQ(page.find("text"), nullptr);
  const auto read = lines(*progress.findString("text"));
  EXPECT_EQ(read, rows(0, static_cast<std::uint32_t>(read.size())));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(*progress.findString("screenshotDirectory")) / "manifest.json"));
}

TEST_F(ScanScrollExecutorTest, ARegionThatMovesOnlyAwayFromItsCentreIsScrolledThereAfterOneProbe) {
  // Dead at the centre and at 20 % of the width; live at 80 %.
  region.ignoreScrollsWhere([](const ComputerPointerPoint& point) { return point.x < 300; });
  const auto result = scanResult(pointerArguments({{"maxScrolls", 5}}));
  const auto scrolls = region.scrolls();
  ASSERT_EQ(scrolls.size(), 5u);
  EXPECT_EQ(scrolls[0].actions.front().point, (ComputerPointerPoint{200, 150}));
  EXPECT_EQ(scrolls[1].actions.front().point, (ComputerPointerPoint{80, 150}));
  EXPECT_LE(scrolls[1].actions.front().deltaY, 32);
  for (std::size_t index = 2; index < scrolls.size(); ++index) EXPECT_EQ(scrolls[index].actions.front().point, (ComputerPointerPoint{320, 150}));
  EXPECT_GT(scrolls[3].actions.front().deltaY, 100);
  EXPECT_EQ(lines(result.text), rows(0, static_cast<std::uint32_t>(lines(result.text).size())));
}

// The first scroll shows at once; every later one only after 0.7 s. A scroll is watched for the whole
// settle window, so the later ones are seen to move and no other point is probed.
TEST_F(ScanScrollExecutorTest, AScrollAnsweredLaterThanTheOnesBeforeIsStillSeenToMove) {
  region.answerScrollsLate(2, clock, std::chrono::milliseconds(700));
  const auto result = scanResult(pointerArguments({{"maxScrolls", 4}, {"timeoutMs", 60000}}));
  const auto scrolls = region.scrolls();
  ASSERT_EQ(scrolls.size(), 4u);
  for (const auto& scroll : scrolls) EXPECT_EQ(scroll.actions.front().point, (ComputerPointerPoint{200, 150}));
  const auto read = lines(result.text);
  EXPECT_EQ(read, rows(0, static_cast<std::uint32_t>(read.size())));
  EXPECT_GE(read.size(), 30u);
  EXPECT_EQ(result.status, ComputerScanScrollStatus::moved);
}

TEST_F(ScanScrollExecutorTest, AWindowResizedBetweenScrollsEndsTheScanBeforeTheNextScroll) {
  region.resizeAfterScrolls(2);
  const auto result = scanResult(pointerArguments());
  EXPECT_EQ(result.stopReason, Stop::surfaceChanged);
  EXPECT_EQ(result.unknownReason, ComputerScanScrollUnknownReason::surfaceChanged);
  EXPECT_FALSE(result.continuation);
  EXPECT_LE(region.scrolls().size(), 2u);
}

}  // namespace
}  // namespace wayfern
