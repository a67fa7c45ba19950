// How far each scroll of a scan goes: the anchors that stay visible, the visual-overlap path, the
// expanded and limited steps, and the reserves for edges and overshoot.
#include "app/computer_use/scan_scroll/model/scan_scroll_step.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/model/testing/scan_scroll_test_pages.hpp"

namespace wayfern {
namespace {

using ScrollStep = MacOSComputerScanScrollStep;
using testing::accessibilityLine;
using testing::recognisedLine;
using testing::scanPage;

MacOSComputerScanScrollPage stepPageWithImage(MacOSComputerScanScrollPage page) {
  page.regionPNG = std::vector<std::uint8_t>{1};
  return page;
}

MacOSComputerScanScrollPage stepPageWithFingerprint(MacOSComputerScanScrollPage page,
                                            MacOSComputerScanScrollVisualFingerprint fingerprint) {
  page.visualFingerprint = std::move(fingerprint);
  return page;
}

TEST(ScanScrollStepTest, ChoosesTheDistanceFromTheLinesThatStayVisible) {
  const auto twoLowAnchors = scanPage({accessibilityLine("Alpha row", 10, 470), accessibilityLine("Bravo row", 10, 520)});
  const auto notAnchors = scanPage({accessibilityLine("Total", 10, 500), accessibilityLine("Total", 10, 540),
                                    accessibilityLine("abc", 10, 470), accessibilityLine("Narrow line", 10, 520, 20),
                                    recognisedLine("Unsure line", 10, 560, 0.79)});
  const auto highAnchors = scanPage({accessibilityLine("Alpha row", 10, 100), accessibilityLine("Bravo row", 10, 200)});
  const auto spreadAnchors = scanPage({accessibilityLine("Alpha row", 10, 300), accessibilityLine("Bravo row", 10, 350),
                                       accessibilityLine("Charlie row", 10, 400)});
  struct Case {
    std::string name;
    MacOSComputerScanScrollPage page;
    ComputerSearchDirection direction;
    double distance;
    int anchors;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"two anchors retained at 75 %", twoLowAnchors, ComputerSearchDirection::down, 450, 2, "distinctOverlapAnchors"},
      {"no lines, no fingerprint", scanPage({}), ComputerSearchDirection::down, 150, 0, "limitedOverlapEvidence"},
      {"retained lines that are no anchors skip the fingerprint",
       stepPageWithFingerprint(notAnchors, testing::texturedFingerprint(1)), ComputerSearchDirection::down, 150, 0,
       "limitedOverlapEvidence"},
      {"nothing retained, distinctive band", stepPageWithFingerprint(highAnchors, testing::texturedFingerprint(1)),
       ComputerSearchDirection::down, 450, 0, "distinctVisualOverlap"},
      {"nothing retained, flat band", stepPageWithFingerprint(highAnchors, testing::uniformFingerprint(7)),
       ComputerSearchDirection::down, 150, 1, "limitedOverlapEvidence"},
      {"shortened to keep two anchors", spreadAnchors, ComputerSearchDirection::down, 342, 2, "expandedForTextAnchors"},
      {"scanning up keeps the top lines", highAnchors, ComputerSearchDirection::up, 372, 2, "expandedForTextAnchors"},
      {"scanning up with two top anchors",
       scanPage({accessibilityLine("Alpha row", 10, 20), accessibilityLine("Bravo row", 10, 60)}),
       ComputerSearchDirection::up, 450, 2, "distinctOverlapAnchors"},
      {"an anchor too close to the bottom edge",
       scanPage({accessibilityLine("Alpha row", 10, 470), accessibilityLine("Bravo row", 10, 577)}),
       ComputerSearchDirection::down, 150, 1, "limitedOverlapEvidence"},
      {"confidence 0.8 is enough",
       scanPage({recognisedLine("Alpha row", 10, 470, 0.8), recognisedLine("Bravo row", 10, 520, 0.95)}),
       ComputerSearchDirection::down, 450, 2, "distinctOverlapAnchors"},
      {"horizontal", twoLowAnchors, ComputerSearchDirection::right, 240, 0, "horizontalDefault"},
      {"a region 1 point high", scanPage({}, 1), ComputerSearchDirection::down, 1, 0, "limitedOverlapEvidence"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ScrollStep step = ScrollStep::base(testCase.page, testCase.direction);
    EXPECT_EQ(step.distance, testCase.distance);
    EXPECT_EQ(step.anchors, testCase.anchors);
    EXPECT_EQ(step.reason, testCase.reason);
    EXPECT_EQ(step.edgeReserve, 0);
    EXPECT_EQ(step.observedOvershoot, 0);
  }
}

TEST(ScanScrollStepTest, ReservesForEdgesAndOvershootNeverGoBelowAQuarter) {
  const auto anchored = stepPageWithImage(scanPage({accessibilityLine("Alpha row", 10, 470), accessibilityLine("Bravo row", 10, 520)}));
  struct Case {
    std::string name;
    MacOSComputerScanScrollPage page;
    ComputerSearchDirection direction;
    double overshoot;
    double distance;
    std::string reason;
    double edgeReserve;
    double observedOvershoot;
  };
  const std::vector<Case> cases = {
      {"edge reserve", anchored, ComputerSearchDirection::down, 0, 402,
       "distinctOverlapAnchors+edgeAndObservedMotionReserve", 48, 0},
      {"edge and overshoot", anchored, ComputerSearchDirection::down, 20, 382,
       "distinctOverlapAnchors+edgeAndObservedMotionReserve", 48, 20},
      {"negative overshoot counts as none", anchored, ComputerSearchDirection::down, -30, 402,
       "distinctOverlapAnchors+edgeAndObservedMotionReserve", 48, 0},
      {"large overshoot stops at a quarter", anchored, ComputerSearchDirection::down, 1000, 150,
       "distinctOverlapAnchors+edgeAndObservedMotionReserve", 48, 1000},
      {"no image, no overshoot: no suffix", scanPage({}), ComputerSearchDirection::down, 0, 150, "limitedOverlapEvidence",
       0, 0},
      {"small region: edge reserve of a tenth", stepPageWithImage(scanPage({}, 100)), ComputerSearchDirection::down, 0, 25,
       "limitedOverlapEvidence+edgeAndObservedMotionReserve", 10, 0},
      {"horizontal ignores reserves", anchored, ComputerSearchDirection::left, 50, 240, "horizontalDefault", 0, 0},
      {"a region 1 point high", stepPageWithImage(scanPage({}, 1)), ComputerSearchDirection::down, 5, 1,
       "limitedOverlapEvidence+edgeAndObservedMotionReserve", 0.1, 5},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const ScrollStep step(testCase.page, testCase.direction, testCase.overshoot);
    EXPECT_EQ(step.distance, testCase.distance);
    EXPECT_EQ(step.reason, testCase.reason);
    EXPECT_DOUBLE_EQ(step.edgeReserve, testCase.edgeReserve);
    EXPECT_EQ(step.observedOvershoot, testCase.observedOvershoot);
  }
  const ScrollStep worked(anchored, ComputerSearchDirection::down, 0);
  const auto json = worked.jsonValue();
  ASSERT_TRUE(json.ifObject());
  const auto& object = *json.ifObject();
  EXPECT_EQ(object.size(), 6u);
  EXPECT_EQ(object.at("requestedDistancePoints"), foundation::Json(402.0));
  ASSERT_TRUE(object.at("retainedOverlapFraction").ifNumber());
  EXPECT_NEAR(*object.at("retainedOverlapFraction").ifNumber(), 0.33, 1e-12);
  EXPECT_EQ(object.at("distinctTextAnchors"), foundation::Json(2));
  EXPECT_EQ(object.at("reason"), foundation::Json("distinctOverlapAnchors+edgeAndObservedMotionReserve"));
  EXPECT_EQ(object.at("edgeReservePoints"), foundation::Json(48.0));
  EXPECT_EQ(object.at("observedOvershootPoints"), foundation::Json(0.0));
}

}  // namespace
}  // namespace wayfern
