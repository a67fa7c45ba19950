#include "app/computer_use/scan_scroll/loop/scan_scroll_result_assembly.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "app/computer_use/scan_scroll/loop/scan_scroll_support.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using Stop = ComputerScanScrollStopReason;
using Status = ComputerScanScrollStatus;
using Boundary = ComputerScanScrollBoundary;
using Reason = ComputerScanScrollUnknownReason;

MacOSComputerScanScrollExecutionState stateOf(Stop stop, std::int64_t scrolls, std::int64_t attempts, std::int64_t evidence,
                                              std::int64_t unchanged, std::int64_t moved) {
  MacOSComputerScanScrollExecutionState state(testing::scanPage({}));
  state.stopReason = stop;
  state.scrollsPerformed = scrolls;
  state.scrollAttempts = attempts;
  state.movementEvidence.assign(static_cast<std::size_t>(evidence), foundation::JsonObject{});
  state.confirmedUnchangedObservations = unchanged;
  state.observedMovements = moved;
  return state;
}

TEST(ScanScrollResultClassificationTest, StatusAndUnknownReasonFollowTheStopAndTheAccountOfAttempts) {
  struct Case {
    const char* name;
    MacOSComputerScanScrollExecutionState state;
    Status status;
    std::optional<Reason> reason;
  };
  const std::vector<Case> cases = {
      {"no scroll", stateOf(Stop::maximumScrollsReached, 0, 0, 0, 0, 0), Status::read, std::nullopt},
      {"three unchanged", stateOf(Stop::maximumScrollsReached, 3, 3, 3, 3, 0), Status::unchanged, std::nullopt},
      {"one attempt without evidence", stateOf(Stop::maximumScrollsReached, 3, 3, 2, 3, 0), Status::outcomeUnknown,
       Reason::movementNotObserved},
      {"moved", stateOf(Stop::timeout, 4, 4, 4, 1, 3), Status::moved, std::nullopt},
      {"neither moved nor unchanged", stateOf(Stop::timeout, 2, 2, 2, 0, 0), Status::read, std::nullopt},
      {"timeout before a delivered scroll", stateOf(Stop::timeout, 0, 1, 0, 0, 0), Status::outcomeUnknown, Reason::notAttempted},
      {"cancelled after scrolling", stateOf(Stop::cancelled, 2, 2, 2, 0, 2), Status::outcomeUnknown, Reason::notAttempted},
      {"boundary", stateOf(Stop::boundaryReached, 2, 2, 2, 0, 2), Status::atBoundary, std::nullopt},
      {"surface changed", stateOf(Stop::surfaceChanged, 1, 1, 1, 0, 1), Status::outcomeUnknown, Reason::surfaceChanged},
      {"unverified", stateOf(Stop::movementUnverified, 1, 1, 1, 0, 0), Status::outcomeUnknown, Reason::movementNotObserved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanStatus(c.state), c.status);
    EXPECT_EQ(scanUnknownReason(c.state), c.reason);
  }
  auto failed = stateOf(Stop::maximumScrollsReached, 1, 1, 1, 0, 1);
  failed.partialFailure = foundation::JsonObject{{"error", "x"}};
  EXPECT_EQ(scanStatus(failed), Status::outcomeUnknown);
}

TEST(ScanScrollResultClassificationTest, TheBoundaryIsNamedOnlyAtTheEdgeOfTheScanDirection) {
  using Direction = ComputerSearchDirection;
  const MacOSComputerScrollPosition nearEnd{999.5, 0, 1000}, before{990, 0, 1000}, top{0.5, 0, 1000}, flat{3, 3, 3};
  EXPECT_EQ(boundaryClassification(Direction::down, Stop::boundaryReached, nearEnd), Boundary::bottom);
  EXPECT_EQ(boundaryClassification(Direction::down, Stop::boundaryReached, before), Boundary::none);
  EXPECT_EQ(boundaryClassification(Direction::up, Stop::boundaryReached, top), Boundary::top);
  EXPECT_EQ(boundaryClassification(Direction::left, Stop::boundaryReached, flat), Boundary::left);
  EXPECT_EQ(boundaryClassification(Direction::right, Stop::boundaryReached, flat), Boundary::right);
  EXPECT_EQ(boundaryClassification(Direction::down, Stop::boundaryReached, std::nullopt), Boundary::unknown);
  EXPECT_EQ(boundaryClassification(Direction::down, Stop::timeout, nearEnd), Boundary::none);
  EXPECT_EQ(boundaryClassification(Direction::down, Stop::timeout, std::nullopt), Boundary::unknown);
}

TEST(ScanScrollResultAssemblyTest, TwelveThousandCharactersAreShownAndTheRestIsOffsetAndKeptInTheTextFile) {
  testing::ScanScrollArtifactRoot root;
  for (const std::size_t length : {std::size_t{12000}, std::size_t{12001}}) {
    SCOPED_TRACE(length);
    auto writer = MacOSComputerScanScrollArtifactWriter::make(false, root.scrollScans, root.budget).value();
    // Each "é" is two bytes and one character.
    std::string text;
    for (std::size_t index = 0; index < length; ++index) text += "\xC3\xA9";
    auto page = testing::scanPage({testing::accessibilityLine(text, 0, 100)});
    MacOSComputerScanScrollTextAccumulator accumulator;
    accumulator.ingest(page, ComputerSearchDirection::down, 1, std::nullopt, {});
    ASSERT_TRUE(writer.writePage(page, 1, MacOSComputerScanScrollTextAccumulator::Continuity::initial, std::nullopt, std::nullopt));
    ComputerScanScrollRequest request;
    request.source = "accessibility";
    const auto result = makeScanScrollResult(request, stateOf(Stop::maximumScrollsReached, 0, 0, 0, 0, 0), accumulator, writer,
                                             std::nullopt, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->totalCharacters, static_cast<std::int64_t>(length));
    EXPECT_EQ(result->text.size(), 2 * std::min<std::size_t>(length, 12000));
    EXPECT_EQ(result->nextOffset, length > 12000 ? std::optional<std::int64_t>(12000) : std::nullopt);
    EXPECT_EQ(result->textFile.has_value(), length > 12000);
    EXPECT_EQ(result->textScope, "intersectingAccessibilityContentUnits");
    ASSERT_EQ(result->pageRecords.size(), 1u);
    EXPECT_FALSE(result->pageRecords.front().imagePath);
    const auto* observation = result->coverageMeasurement->find("movementObservation");
    ASSERT_NE(observation, nullptr);
    EXPECT_EQ(*observation->findString("regionScreenshots"), "unavailable");
    EXPECT_EQ(*observation->findString("unavailableReason"), "screenCapturePermissionDenied");
    EXPECT_EQ(*observation->find("ocrRequested")->ifBool(), false);
  }
}

TEST(ScanScrollSupportTest, WheelStepsRoundHalvesAwayFromZeroAndStayInRange) {
  using Direction = ComputerSearchDirection;
  struct Case {
    Direction direction;
    double distance;
    std::pair<std::int32_t, std::int32_t> step;
  };
  const std::vector<Case> cases = {{Direction::down, 0.4, {0, 1}},          {Direction::down, 1.5, {0, 2}},
                                   {Direction::up, 2.5, {0, -3}},           {Direction::down, 402.5, {0, 403}},
                                   {Direction::right, 1e12, {2147483647, 0}}, {Direction::left, std::nan(""), {-1, 0}}};
  for (const auto& c : cases) EXPECT_EQ(wheelStep(c.direction, c.distance), c.step) << c.distance;
}

TEST(ScanScrollSupportTest, AFailureAfterPositioningScrollsSaysHowManyTheStartTook) {
  ComputerScanScrollFailure failure;
  failure.kind = ComputerScanScrollFailure::Case::interrupted;
  failure.progress = foundation::JsonObject{{"error", "x"}, {"reason", "the page moved"}};
  EXPECT_EQ(withStartSummary(failure, 0), failure);
  EXPECT_EQ(*withStartSummary(failure, 1).progress->findString("reason"),
            "Reached the requested start after 1 positioning scroll; collection then stopped. the page moved");
  failure.progress = foundation::JsonObject{{"error", "x"}};
  EXPECT_EQ(*withStartSummary(failure, 3).progress->findString("reason"),
            "Reached the requested start after 3 positioning scrolls; collection then stopped.");
  const auto interruption = positioningInterruption("startAtTimeout", std::nullopt, 2, 1);
  ASSERT_TRUE(interruption.progress);
  EXPECT_TRUE(interruption.progress->find("cause")->isNull());
  EXPECT_EQ(interruption.progress->ifObject()->size(), 9u);
  EXPECT_EQ(*interruption.progress->findString("phase"), "positioning");
  EXPECT_EQ(savedPageSummary(foundation::JsonObject{{"text", "a"}, {"page", 1}}), (foundation::Json(foundation::JsonObject{{"page", 1}})));
}

}  // namespace
}  // namespace wayfern
