#include "app/companion/presentation/decisions/companion_geometry_fusion.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace companion_geometry_fusion_tests {

using Candidate = CompanionGeometryFusion::Candidate;
using Source = WindowEvidenceSource;
using TimePoint = std::chrono::system_clock::time_point;
using std::chrono::milliseconds;

const TimePoint kPulseAt{std::chrono::seconds(1'700'000'000)};

WindowEvidence evidenceAt(Source source, TimePoint observedAt) {
  return WindowEvidence::fresh(source, WindowEvidenceReliability::authoritative, observedAt);
}

// A geometry on display `displayID` whose screen members are told apart from the other candidate's.
WindowGeometry geometryOn(double x, double y, double width, double height, std::uint32_t displayID) {
  WindowGeometry geometry = wayfern::testing::geometryAt(x, y, width, height);
  geometry.displayID = displayID;
  geometry.screenFrame = wayfern::testing::globalRect(0, 0, 1000.0 * displayID, 1080);
  return geometry;
}

Candidate accessibilityAt(double x, double y, double width, double height, TimePoint observedAt = kPulseAt) {
  return {geometryOn(x, y, width, height, 1), {evidenceAt(Source::accessibility, observedAt)}};
}

Candidate windowServerAt(double x, double y, double width, double height, TimePoint observedAt = kPulseAt) {
  return {geometryOn(x, y, width, height, 2), {evidenceAt(Source::windowServer, observedAt)}};
}

// The fusion after its first conflict: accessibility (100, 100, 800, 600), window server (100, 75, 800, 625).
CompanionGeometryFusion fusionWithBaseline() {
  CompanionGeometryFusion fusion = CompanionGeometryFusion::composed();
  fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServerAt(100, 75, 800, 625), std::nullopt);
  return fusion;
}

TEST(CompanionGeometryFusion, TheFirstConflictTakesAccessibilityAndRemembersBothFrames) {
  CompanionGeometryFusion fusion = CompanionGeometryFusion::composed();
  const Candidate accessibility = accessibilityAt(100, 100, 800, 600);
  const Candidate windowServer = windowServerAt(100, 75, 800, 625);
  EXPECT_EQ(fusion.fuse(accessibility, windowServer, geometryOn(0, 0, 10, 10, 3)), accessibility.value);
  ASSERT_TRUE(fusion.baseline());
  EXPECT_EQ(fusion.baseline()->accessibilityFrame, accessibility.value.frame);
  EXPECT_EQ(fusion.baseline()->windowServerFrame, windowServer.value.frame);
  EXPECT_FALSE(fusion.isAwaitingInteractionConfirmation());
}

TEST(CompanionGeometryFusion, AWindowServerFrameAtTheBaselineMapsToTheBaselineAccessibilityFrame) {
  const GeometryRect baselineAccessibility{100, 100, 800, 600};
  struct BaselineCase {
    const char* name;
    Candidate accessibility;
  };
  const BaselineCase cases[] = {
      {"accessibility agrees", accessibilityAt(100, 100, 800, 600)},
      {"accessibility says something else", accessibilityAt(400, 300, 500, 500)},
  };
  for (const BaselineCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionGeometryFusion fusion = fusionWithBaseline();
    const Candidate windowServer = windowServerAt(101.5, 75, 800, 625);
    const WindowGeometry fused = fusion.fuse(c.accessibility, windowServer, std::nullopt);
    EXPECT_EQ(fused.frame.rawValue, baselineAccessibility);
    EXPECT_EQ(fused.displayID, 2u);
    EXPECT_EQ(fused.screenFrame, windowServer.value.screenFrame);
    EXPECT_EQ(fusion.baseline()->windowServerFrame.rawValue, (GeometryRect{100, 75, 800, 625}));
  }
}

TEST(CompanionGeometryFusion, AWindowServerChangeIsProjectedOnlyInsideTheAttributionWindowAroundAPulse) {
  const WindowGeometry fallback = geometryOn(10, 10, 300, 300, 3);
  struct AttributionCase {
    const char* name;
    milliseconds afterPulse;
    bool attributable;
  };
  const AttributionCase cases[] = {
      {"0.1 s after the pulse", milliseconds(100), true},
      {"exactly the pulse age after", milliseconds(150), true},
      {"exactly the pre-pulse age before", milliseconds(-50), true},
      {"at the pulse", milliseconds(0), true},
      {"0.2 s after", milliseconds(200), false},
      {"0.06 s before", milliseconds(-60), false},
      {"just past the pulse age", milliseconds(151), false},
  };
  for (const AttributionCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionGeometryFusion fusion = fusionWithBaseline();
    EXPECT_FALSE(fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt)));
    const Candidate windowServer = windowServerAt(150, 75, 800, 625, kPulseAt + c.afterPulse);
    EXPECT_EQ(fusion.isWindowServerChangeAttributable(windowServer), c.attributable);
    const WindowGeometry fused = fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServer, fallback);
    if (c.attributable) {
      EXPECT_EQ(fused.frame.rawValue, (GeometryRect{150, 100, 800, 600}));
      EXPECT_EQ(fused.displayID, 2u);
      EXPECT_FALSE(fusion.isAwaitingInteractionConfirmation());
    } else {
      EXPECT_EQ(fused, fallback);
      EXPECT_TRUE(fusion.isAwaitingInteractionConfirmation());
    }
  }
}

TEST(CompanionGeometryFusion, AProjectionThatAccessibilityConfirmsBecomesTheBaseline) {
  struct ConfirmationCase {
    const char* name;
    Candidate accessibility;
    GeometryRect baselineAccessibilityAfter;
    GeometryRect baselineWindowServerAfter;
  };
  const ConfirmationCase cases[] = {
      {"confirmed", accessibilityAt(150, 100, 800, 600), {150, 100, 800, 600}, {150, 75, 800, 625}},
      {"confirmed within tolerance", accessibilityAt(152, 98, 800, 600), {152, 98, 800, 600}, {150, 75, 800, 625}},
      {"not confirmed", accessibilityAt(100, 100, 800, 600), {100, 100, 800, 600}, {100, 75, 800, 625}},
  };
  for (const ConfirmationCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionGeometryFusion fusion = fusionWithBaseline();
    fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt));
    const WindowGeometry fused =
        fusion.fuse(c.accessibility, windowServerAt(150, 75, 800, 625, kPulseAt + milliseconds(100)), std::nullopt);
    EXPECT_EQ(fused.frame.rawValue, (GeometryRect{150, 100, 800, 600}));
    EXPECT_EQ(fusion.baseline()->accessibilityFrame.rawValue, c.baselineAccessibilityAfter);
    EXPECT_EQ(fusion.baseline()->windowServerFrame.rawValue, c.baselineWindowServerAfter);
  }
}

TEST(CompanionGeometryFusion, AnUnexplainedChangeFallsBackAndWaitsForAnAccessibilityPulse) {
  CompanionGeometryFusion fusion = fusionWithBaseline();
  const Candidate accessibility = accessibilityAt(100, 100, 800, 600);
  EXPECT_EQ(fusion.fuse(accessibility, windowServerAt(150, 75, 800, 625), std::nullopt), accessibility.value);
  EXPECT_TRUE(fusion.isAwaitingInteractionConfirmation());

  for (const Source other : {Source::windowServer, Source::workspace, Source::pointerHitTest, Source::displaySystem}) {
    SCOPED_TRACE(foundation::caseName(other));
    EXPECT_FALSE(fusion.recordInteractionPulse(evidenceAt(other, kPulseAt + milliseconds(5))));
    EXPECT_TRUE(fusion.isAwaitingInteractionConfirmation());
    EXPECT_FALSE(fusion.lastInteractionPulseAt());
  }
  EXPECT_TRUE(fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt)));
  EXPECT_FALSE(fusion.isAwaitingInteractionConfirmation());
  EXPECT_FALSE(fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt)));
}

TEST(CompanionGeometryFusion, ThePulseNeverMovesBackInTime) {
  CompanionGeometryFusion fusion = CompanionGeometryFusion::composed();
  fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt));
  fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt - milliseconds(500)));
  EXPECT_EQ(fusion.lastInteractionPulseAt(), kPulseAt);
  fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt + milliseconds(500)));
  EXPECT_EQ(fusion.lastInteractionPulseAt(), kPulseAt + milliseconds(500));
}

TEST(CompanionGeometryFusion, AHeldPointerExplainsAnyWindowServerChange) {
  CompanionGeometryFusion fusion = fusionWithBaseline();
  const Candidate withoutWindowServerEvidence{geometryOn(150, 75, 800, 625, 2), {}};
  EXPECT_FALSE(fusion.isWindowServerChangeAttributable(withoutWindowServerEvidence));
  EXPECT_FALSE(fusion.beginTargetPointerInteraction());
  EXPECT_TRUE(fusion.isWindowServerChangeAttributable(withoutWindowServerEvidence));
  EXPECT_EQ(fusion.fuse(accessibilityAt(100, 100, 800, 600), withoutWindowServerEvidence, std::nullopt).frame.rawValue,
            (GeometryRect{150, 100, 800, 600}));
  fusion.endTargetPointerInteraction();
  EXPECT_FALSE(fusion.isWindowServerChangeAttributable(withoutWindowServerEvidence));
}

TEST(CompanionGeometryFusion, APointerPressEndsAWaitForConfirmation) {
  CompanionGeometryFusion fusion = fusionWithBaseline();
  fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServerAt(150, 75, 800, 625), std::nullopt);
  ASSERT_TRUE(fusion.isAwaitingInteractionConfirmation());
  EXPECT_TRUE(fusion.beginTargetPointerInteraction());
  EXPECT_FALSE(fusion.isAwaitingInteractionConfirmation());
}

TEST(CompanionGeometryFusion, OnlyAFrameBothSourcesReportedBecomesABaseline) {
  const WindowGeometry frame = geometryOn(300, 200, 640, 480, 1);
  struct CorroborationCase {
    const char* name;
    std::vector<Source> sources;
    bool adopted;
  };
  const CorroborationCase cases[] = {
      {"accessibility and window server", {Source::accessibility, Source::windowServer}, true},
      {"with a workspace claim besides", {Source::workspace, Source::windowServer, Source::accessibility}, true},
      {"accessibility alone", {Source::accessibility}, false},
      {"window server alone", {Source::windowServer}, false},
      {"no evidence", {}, false},
  };
  for (const CorroborationCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompanionGeometryFusion fusion = fusionWithBaseline();
    fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServerAt(150, 75, 800, 625), std::nullopt);
    ASSERT_TRUE(fusion.isAwaitingInteractionConfirmation());
    Candidate candidate{frame, {}};
    for (const Source source : c.sources) candidate.evidence.push_back(evidenceAt(source, kPulseAt));
    fusion.adoptCorroboratedBaseline(candidate);
    if (c.adopted) {
      EXPECT_EQ(fusion.baseline(), (CompanionGeometryFusion::Baseline{frame.frame, frame.frame}));
    } else {
      EXPECT_EQ(fusion.baseline()->accessibilityFrame.rawValue, (GeometryRect{100, 100, 800, 600}));
    }
    EXPECT_EQ(fusion.isAwaitingInteractionConfirmation(), !c.adopted);
  }
}

TEST(CompanionGeometryFusion, FramesMatchWithinTheToleranceIncludingItsEdge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const GeometryRect base{100, 100, 800, 600};
  struct ToleranceCase {
    const char* name;
    GeometryRect other;
    bool matches;
  };
  const ToleranceCase cases[] = {
      {"the same", base, true},
      {"2.0 off in x", {102, 100, 800, 600}, true},
      {"2.0 off in every component", {98, 102, 802, 598}, true},
      {"2.0001 off in x", {102.0001, 100, 800, 600}, false},
      {"2.0001 off in y", {100, 97.9999, 800, 600}, false},
      {"2.0001 off in width", {100, 100, 802.0001, 600}, false},
      {"2.0001 off in height", {100, 100, 800, 597.9999}, false},
      {"a NaN", {nan, 100, 800, 600}, false},
  };
  const CompanionGeometryFusion fusion = CompanionGeometryFusion::composed();
  for (const ToleranceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fusion.isWithinReconciliationTolerance(base, c.other), c.matches);
    EXPECT_EQ(fusion.isWithinReconciliationTolerance(c.other, base), c.matches);
  }
}

TEST(CompanionGeometryFusion, AResetForgetsTheBaselineThePulseAndBothFlags) {
  CompanionGeometryFusion fusion = fusionWithBaseline();
  fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServerAt(150, 75, 800, 625), std::nullopt);
  fusion.recordInteractionPulse(evidenceAt(Source::accessibility, kPulseAt));
  fusion.beginTargetPointerInteraction();
  fusion.fuse(accessibilityAt(100, 100, 800, 600), windowServerAt(900, 75, 800, 625), std::nullopt);
  fusion.reset();
  EXPECT_FALSE(fusion.baseline());
  EXPECT_FALSE(fusion.lastInteractionPulseAt());
  EXPECT_FALSE(fusion.isAwaitingInteractionConfirmation());
  EXPECT_FALSE(fusion.isTargetPointerInteractionActive());
  // The configuration stays: the next conflict starts a baseline and tolerates 2 points again.
  const Candidate accessibility = accessibilityAt(400, 400, 500, 500);
  EXPECT_EQ(fusion.fuse(accessibility, windowServerAt(400, 375, 500, 525), std::nullopt), accessibility.value);
  EXPECT_TRUE(fusion.isWithinReconciliationTolerance({0, 0, 10, 10}, {2, 0, 10, 10}));
}

}  // namespace companion_geometry_fusion_tests
}  // namespace wayfern
