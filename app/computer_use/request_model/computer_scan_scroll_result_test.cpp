#include "app/computer_use/request_model/computer_scan_scroll_result.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;
using wayfern::testing::text;

TEST(ComputerScanScrollResult, Rendering) {
  ComputerScanScrollResult result;
  result.scrollsPerformed = 2;
  result.text = "abc";
  result.totalCharacters = 3;
  result.status = ComputerScanScrollStatus::atBoundary;
  result.boundary = ComputerScanScrollBoundary::none;
  result.stopReason = ComputerScanScrollStopReason::maximumScrollsReached;
  result.screens = 3;
  result.coverageMeasurement = json(R"({"screens":9,"pixels":100})");
  result.pageRecords = {{0, 1, std::string("/p3.png"), "joined", 3}, {0, 2, std::nullopt, "joined", 1},
                        {1, 2, std::nullopt, "unknown", 3}};
  result.elapsedMilliseconds = 42;
  EXPECT_EQ(text(result.jsonValue()),
            R"({"boundary":"none","coverage":{"pixels":100,"reachedBoundary":true,"screens":9},"description":"The selected scroll region is at a confirmed boundary.","elapsedMs":42,)"
            R"("pages":[{"page":1,"textRanges":[{"length":2,"offset":0}]},{"continuity":"unknown","imagePath":"/p3.png","page":3,"textRanges":[{"length":1,"offset":0},{"length":2,"offset":1}]}],)"
            R"("scrollsPerformed":2,"status":"atBoundary","stopReason":"screenLimit","taskCompletionAuthority":"model","taskCompletionEstablished":false,"text":"abc","totalCharacters":3})");

  ComputerScanScrollResult unchanged;
  unchanged.status = ComputerScanScrollStatus::unchanged;
  unchanged.boundary = ComputerScanScrollBoundary::bottom;
  EXPECT_EQ(*unchanged.jsonValue().findString("description"),
            "The selected region did not move after scrolling. It may already be at the requested boundary; no native "
            "boundary position was available. The captured content is returned normally.");
  ComputerScanScrollResult open;
  open.status = ComputerScanScrollStatus::outcomeUnknown;
  open.unknownReason = ComputerScanScrollUnknownReason::pageUnstable;
  open.continuation = "c1";
  EXPECT_EQ(text(*open.jsonValue().find("availableNextSteps")),
            R"(["inspectSavedEvidence","observeSameTarget","chooseNewExplicitCollection","continueSameRegion"])");
  EXPECT_EQ(*open.jsonValue().findString("reason"), "pageUnstable");
  EXPECT_EQ(text(*ComputerScanScrollResult{}.jsonValue().find("pages")), "[]");
  EXPECT_EQ(atBoundaryDescription(ComputerScanScrollBoundary::left),
            "The selected scroll region is at the left boundary. To continue scrolling, choose a different direction.");
}

TEST(ComputerScanScrollFailure, Renderings) {
  using Scan = ComputerScanScrollFailure;
  Scan continuation;
  continuation.kind = Scan::Case::invalidContinuation;
  continuation.code = "continuationExpired";
  Scan interrupted;
  interrupted.kind = Scan::Case::interrupted;
  interrupted.progress = json(R"({"error":"interrupted","screens":2})");
  Scan inspection;
  inspection.kind = Scan::Case::inspection;
  inspection.inspection = ComputerInspectFailure(ComputerInspectFailure::Case::deadlineExceeded, 7);
  const std::pair<Scan, std::string> cases[] = {
      {continuation, R"({"decisionRequired":true,"error":"continuationExpired","scrollsPerformed":0})"},
      {interrupted, R"({"error":"interrupted","screens":2})"},
      {inspection, R"({"error":"deadlineExceeded","windowId":7})"},
      {Scan{}, R"({"error":"artifactWriteFailed"})"},
  };
  for (const auto& [failure, expected] : cases) EXPECT_EQ(text(failure.jsonValue()), expected);
}

}  // namespace
}  // namespace wayfern
