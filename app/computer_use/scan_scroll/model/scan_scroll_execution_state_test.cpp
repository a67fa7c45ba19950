// The running account of a scan: its start from the first page, the contiguous viewport measure, the
// judged movement of each attempt and the evidence rendered for the result.
#include "app/computer_use/scan_scroll/model/scan_scroll_execution_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using ScanState = MacOSComputerScanScrollExecutionState;

MacOSComputerScanScrollPage stateFirstPage() {
  auto page = testing::scanPage({testing::accessibilityLine("Alpha row", 10, 100)});
  page.accessibilityTruncated = true;
  page.regionPNG = std::vector<std::uint8_t>{1};
  ComputerCaptureExecution capture;
  capture.target.windowID = 7;
  capture.relatedWindows.resize(1);
  capture.relatedWindows[0].windowID = 9;
  page.capture = capture;
  return page;
}

std::string stateEvidenceText(const ScanState& state, bool includesAnchor = false) {
  return *foundation::writeJson(state.observationEvidence(includesAnchor));
}

TEST(ScanScrollExecutionStateTest, StartsFromTheFirstPage) {
  const ScanState captured(stateFirstPage());
  EXPECT_EQ(captured.pages, 1);
  EXPECT_EQ(captured.stopReason, ComputerScanScrollStopReason::maximumScrollsReached);
  EXPECT_TRUE(captured.possibleGap);
  EXPECT_EQ(captured.incompleteObservationPages, std::vector<std::int64_t>{1});
  EXPECT_TRUE(captured.visualMeasurementApplicable);
  EXPECT_EQ(captured.initialSurfaceIDs, (std::set<std::uint32_t>{7, 9}));

  const ScanState plain(testing::scanPage({}));
  EXPECT_FALSE(plain.possibleGap);
  EXPECT_TRUE(plain.incompleteObservationPages.empty());
  EXPECT_TRUE(plain.initialSurfaceIDs.empty());
  EXPECT_EQ(stateEvidenceText(plain),
            R"({"actions":{"attempted":0,"deliveryConfirmed":0,"deliveryOutcomeUnknown":0},)"
            R"("includesContinuationAnchor":false,)"
            R"("movement":{"displacementsObserved":0,"observations":[],"unobservedAttempts":0},"reducedSteps":0,)"
            R"("scrollPointRecovery":{"attempts":[],"scopeExpanded":false},)"
            R"("text":{"incompleteObservationPages":[],"transitions":[]},)"
            R"("visualRegistration":{"contiguousRegisteredScrolls":null,"measurementComplete":null,)"
            R"("status":"notApplicable","verifiedScrollViewports":null,"verifiedSpanViewports":null}})");
}

TEST(ScanScrollExecutionStateTest, TheViewportMeasureStopsAtTheFirstUnregisteredScroll) {
  struct Scroll {
    std::optional<double> translation;
    double regionHeight;
  };
  struct Case {
    std::string name;
    std::vector<Scroll> scrolls;  // each one delivered, then recorded
    std::int64_t verifiedScrolls;
    double viewports;
  };
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"two registered scrolls", {{300, 600}, {-150, 600}}, 2, 0.75},
      {"an unregistered scroll ends the measure", {{300, 600}, {std::nullopt, 600}, {300, 600}}, 1, 0.5},
      {"a translation that is not a number", {{notANumber, 600}, {300, 600}}, 0, 0},
      {"a region without height", {{300, 0}, {300, 600}}, 0, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    ScanState state(stateFirstPage());
    for (const auto& scroll : testCase.scrolls) {
      state.scrollAttempts += 1;
      state.scrollsPerformed += 1;
      state.recordVerifiedScroll(scroll.translation, scroll.regionHeight);
    }
    EXPECT_EQ(state.verifiedScrolls, testCase.verifiedScrolls);
    EXPECT_DOUBLE_EQ(state.verifiedScrollViewports, testCase.viewports);
  }
}

TEST(ScanScrollExecutionStateTest, MovementEvidenceNamesWhatEachAttemptShowed) {
  struct Case {
    std::optional<bool> verdict;
    std::string kind;
    std::string status;
    bool displacement;
  };
  const std::vector<Case> cases = {
      {false, "registeredTranslation", "displacementObserved", true},
      {false, "observedTextTranslation", "displacementObserved", true},
      {false, "verifiedInteriorTranslation", "displacementObserved", true},
      {false, "accessibilityScrollPosition", "displacementObserved", true},
      {false, "accessibilityTextTranslation", "displacementObserved", true},
      {false, "pixelChange", "contentChanged", false},
      {false, "accessibilityContentChange", "contentChanged", false},
      {true, "registeredTranslation", "unchanged", false},
      {std::nullopt, "pixelChange", "unknown", false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.kind + " → " + testCase.status);
    ScanState state(testing::scanPage({}));
    state.scrollAttempts = 4;
    state.recordMovementEvidence(testCase.verdict, testCase.kind);
    EXPECT_EQ(state.observedMovements, testCase.displacement ? 1 : 0);
    ASSERT_EQ(state.movementEvidence.size(), 1u);
    EXPECT_EQ(*foundation::writeJson(state.movementEvidence.front()),
              R"({"attempt":4,"source":")" + testCase.kind + R"(","status":")" + testCase.status + R"("})");
  }
}

TEST(ScanScrollExecutionStateTest, EvidenceCountsUnconfirmedDeliveriesAndRoundsTheViewports) {
  ScanState state(stateFirstPage());
  state.scrollAttempts = 3;
  state.scrollsPerformed = 1;
  state.recordVerifiedScroll(200, 600);
  state.scrollsPerformed = 2;
  state.recordMovementEvidence(false, "registeredTranslation");
  state.reducedSteps = 1;
  state.anchorVerification = foundation::JsonObject{{"verified", true}};
  state.startEvidence = foundation::JsonObject{{"scrolls", 0}};
  EXPECT_EQ(stateEvidenceText(state, true),
            R"({"actions":{"attempted":3,"deliveryConfirmed":2,"deliveryOutcomeUnknown":1},)"
            R"("anchorVerification":{"verified":true},"includesContinuationAnchor":true,)"
            R"("movement":{"displacementsObserved":1,"observations":[{"attempt":3,"source":"registeredTranslation",)"
            R"("status":"displacementObserved"}],"unobservedAttempts":2},"reducedSteps":1,)"
            R"("scrollPointRecovery":{"attempts":[],"scopeExpanded":false},"start":{"scrolls":0},)"
            R"("text":{"incompleteObservationPages":[1],"transitions":[]},)"
            R"("visualRegistration":{"contiguousRegisteredScrolls":1,"measurementComplete":false,)"
            R"("status":"applicable","verifiedScrollViewports":0.333,"verifiedSpanViewports":1.333}})");
}

}  // namespace
}  // namespace wayfern
