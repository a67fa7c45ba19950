#include "app/companion/mascot_presentation/mascot_overlay_layout_policy.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wayfern {
namespace mascot_overlay_layout_policy_test {

using LayoutFailure = MascotOverlayLayoutFailure;
using Mode = MascotOverlayTopSizingMode;
using Pose = MascotOverlayPose;
using Role = MascotOverlayLayoutRectRole;
using Violation = MascotOverlayLayoutRectViolation;

const DisplayGeometry kDisplay{1, {{0, 0, 1920, 900}}, {{0, 0, 1920, 875}}};

MascotOverlayLayoutPolicy policyWith(const MascotOverlayLayoutDimensions& dimensions) {
  return {*MascotOverlayLayoutConfiguration::create(dimensions)};
}

const MascotOverlayLayoutPolicy kPolicy = policyWith(kMascotOverlayApplicationLayoutDimensions);

// The floor of the width the room above allows raised to the preferred width: the room above then
// never shrinks the figure, and a figure reaching above the visible frame is moved down instead.
const MascotOverlayLayoutPolicy kHighFloorPolicy = [] {
  MascotOverlayLayoutDimensions dimensions = kMascotOverlayApplicationLayoutDimensions;
  dimensions.topConstrainedMinimumWidth = 44;
  return policyWith(dimensions);
}();

MascotOverlayLayoutRequest request(GeometryRect topEdge, bool hasTopEdgeImage = true,
                                   DisplayGeometry display = kDisplay) {
  WindowGeometry target{{topEdge},
                        display.frame,
                        display.visibleFrame,
                        display.displayID,
                        WindowTopRightDisplayGeometry::unavailable{DisplaySelectionError::noDisplays{}}};
  return {target, display, MascotOverlayTargetTopEdgeSource::fullscreenWindowFrame, hasTopEdgeImage, {topEdge}};
}

TEST(MascotOverlayLayoutPolicy, PlacesTheFigureOnTheTopEdgeAndKeepsItOnScreen) {
  struct Case {
    const char* name;
    const MascotOverlayLayoutPolicy& policy;
    MascotOverlayLayoutRequest input;
    GeometryRect content;
    GeometryRect panel;
    Pose pose;
    MascotOverlayLayoutBoundary boundary;
    Mode mode;
  };
  const DisplayGeometry fractionalScreen{1, {{0, 0, 1919.5, 900}}, {{0, 0, 1919.5, 875}}};
  const Case cases[] = {
      {"room above, with a top-edge image",
       kPolicy,
       request({500, 200, 1000, 600}),
       {1441, 792, 44, 44},
       {1435, 786, 56, 56},
       Pose::seated,
       {false, false},
       Mode::adaptive},
      {"room above, without one",
       kPolicy,
       request({500, 200, 1000, 600}, false),
       {1441, 792, 44, 44},
       {1435, 786, 56, 56},
       Pose::seated,
       {false, false},
       Mode::adaptive},
      {"full height, reclining",
       kPolicy,
       request({500, 0, 400, 875}),
       {837, 867, 48, 24},
       {831, 861, 60, 36},
       Pose::topEdgeReclining,
       {true, false},
       Mode::bottomProximityLimitedScaling},
      {"full height, seated at the minimum",
       kPolicy,
       request({500, 0, 400, 875}, false),
       {849, 867, 36, 36},
       {843, 861, 48, 48},
       Pose::seated,
       {true, false},
       Mode::bottomProximityLimitedScaling},
      {"100 points beyond the screen's right edge",
       kPolicy,
       request({1120, 200, 900, 600}),
       {1870, 792, 44, 44},
       {1864, 786, 56, 56},
       Pose::seated,
       {false, true},
       Mode::adaptive},
      {"ending at the screen's right edge",
       kPolicy,
       request({1020, 200, 900, 600}),
       {1861, 792, 44, 44},
       {1855, 786, 56, 56},
       Pose::seated,
       {false, false},
       Mode::adaptive},
      {"down by the panel's overflow",
       kHighFloorPolicy,
       request({500, 400, 1000, 470}),
       {1441, 825, 44, 44},
       {1435, 819, 56, 56},
       Pose::seated,
       {true, false},
       Mode::adaptive},
      {"down by the figure's overflow near the bottom",
       kHighFloorPolicy,
       request({500, 0, 1000, 870}),
       {1441, 831, 44, 44},
       {1435, 825, 56, 56},
       Pose::seated,
       {true, false},
       Mode::bottomProximityLimitedScaling},
      {"fractional edge",
       kPolicy,
       request({500.3, 200.2, 1000, 600}),
       {1441.3, 792.2, 44, 44},
       {1435, 786, 57, 57},
       Pose::seated,
       {false, false},
       Mode::adaptive},
      {"fractional screen edge",
       kPolicy,
       request({1120, 200, 900, 600}, true, fractionalScreen),
       {1869, 792, 44, 44},
       {1863, 786, 56, 56},
       Pose::seated,
       {false, true},
       Mode::adaptive},
  };
  for (const Case& c : cases) {
    const auto output = c.policy.computeLayout(c.input);
    ASSERT_TRUE(output.has_value()) << c.name;
    EXPECT_EQ(output->contentFrame.rawValue, c.content) << c.name;
    EXPECT_EQ(output->layout.frame.rawValue, c.panel) << c.name;
    EXPECT_EQ(output->pose, c.pose) << c.name;
    EXPECT_EQ(output->boundary, c.boundary) << c.name;
    EXPECT_EQ(output->sizingEvidence.mode, c.mode) << c.name;
    EXPECT_EQ(output->targetTopEdgeSource, MascotOverlayTargetTopEdgeSource::fullscreenWindowFrame) << c.name;
  }
}

// Without a panel at the top the visible frame reaches the screen's top, and a window maximised or tiled
// there has no room above it: the figure, at its smallest, sits whole inside the window's top, never
// past the screen where only a sliver of it would show.
TEST(MascotOverlayLayoutPolicy, KeepsTheFigureWholeOnAScreenWithoutRoomAboveTheWindow) {
  const DisplayGeometry bare{1, {{0, 0, 1280, 800}}, {{0, 0, 1280, 800}}};
  const DisplayGeometry bottomPanel{1, {{0, 0, 1280, 800}}, {{0, 30, 1280, 770}}};
  struct Case {
    const char* name;
    MascotOverlayLayoutRequest input;
    GeometryRect content;
    GeometryRect panel;
    MascotOverlayLayoutBoundary boundary;
  };
  const Case cases[] = {
      {"maximised", request({0, 0, 1280, 800}, false, bare), {1229, 764, 36, 36}, {1223, 758, 48, 48}, {true, false}},
      {"maximised above a bottom panel",
       request({0, 30, 1280, 770}, false, bottomPanel),
       {1229, 764, 36, 36},
       {1223, 758, 48, 48},
       {true, false}},
      {"tiled to the left half",
       request({0, 0, 640, 800}, false, bare),
       {589, 764, 36, 36},
       {583, 758, 48, 48},
       {true, false}},
      {"at the top, past the right side",
       request({900, 0, 480, 800}, false, bare),
       {1238, 764, 36, 36},
       {1232, 758, 48, 48},
       {true, true}},
      {"10 below the top",
       request({0, 0, 1280, 790}, false, bare),
       {1229, 764, 36, 36},
       {1223, 758, 48, 48},
       {true, false}},
      {"room above",
       request({100, 100, 800, 500}, false, bare),
       {841, 592, 44, 44},
       {835, 586, 56, 56},
       {false, false}},
  };
  for (const Case& c : cases) {
    const auto output = kPolicy.computeLayout(c.input);
    ASSERT_TRUE(output.has_value()) << c.name;
    const GeometryRect& content = output->contentFrame.rawValue;
    EXPECT_EQ(content, c.content) << c.name;
    EXPECT_EQ(output->layout.frame.rawValue, c.panel) << c.name;
    EXPECT_EQ(output->boundary, c.boundary) << c.name;
    EXPECT_LE(content.maxY(), c.input.display.visibleFrame.rawValue.maxY()) << c.name;
    EXPECT_LE(content.maxX(), c.input.display.frame.rawValue.maxX()) << c.name;
  }
}

TEST(MascotOverlayLayoutPolicy, ReportsTheNumbersBehindTheSize) {
  const auto roomy = kPolicy.computeLayout(request({500, 200, 1000, 600}));
  ASSERT_TRUE(roomy.has_value());
  EXPECT_EQ(roomy->sizingEvidence,
            (MascotOverlaySizingEvidence{Mode::adaptive, 200, 0, 200, 44, 600, 875, 275, 88, 44, 77, 44}));
  EXPECT_EQ(roomy->targetAnchor, (AppKitGlobalPoint{{1500, 800}}));

  const auto reclining = kPolicy.computeLayout(request({500, 0, 400, 875}));
  ASSERT_TRUE(reclining.has_value());
  EXPECT_EQ(reclining->sizingEvidence, (MascotOverlaySizingEvidence{Mode::bottomProximityLimitedScaling, 0, 0, 0, 44,
                                                                    875, 875, 0, 88, 44, 2, 48}));
  const auto seated = kPolicy.computeLayout(request({500, 0, 400, 875}, false));
  ASSERT_TRUE(seated.has_value());
  EXPECT_EQ(seated->sizingEvidence.topWidthLimit, 2);
  EXPECT_EQ(seated->sizingEvidence.appliedWidth, 36);

  // Close to the bottom though not full height: the bottom contact decides the mode.
  const auto low = kPolicy.computeLayout(request({500, 44, 1000, 600}));
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->sizingEvidence.mode, Mode::bottomProximityLimitedScaling);
  EXPECT_EQ(kPolicy.computeLayout(request({500, 44.5, 1000, 600}))->sizingEvidence.mode, Mode::adaptive);
}

TEST(MascotOverlayLayoutPolicy, ScalesTheFigureWithTheTopEdgesWidth) {
  struct Case {
    double width;
    double normalWidth;
  };
  const Case cases[] = {{300, 39}, {338.46, 0.13 * 338.46}, {338.47, 44}, {1000, 44}};
  for (const Case& c : cases) {
    const auto output = kPolicy.computeLayout(request({500, 200, c.width, 600}));
    ASSERT_TRUE(output.has_value()) << c.width;
    EXPECT_EQ(output->sizingEvidence.normalWidth, c.normalWidth) << c.width;
    EXPECT_EQ(output->contentFrame.rawValue.width, c.normalWidth) << c.width;
  }
}

TEST(MascotOverlayLayoutPolicy, RefusesWhatCannotCarryTheFigure) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    MascotOverlayLayoutRequest input;
    LayoutFailure failure;
  };
  MascotOverlayLayoutRequest flatTarget = request({500, 200, 1000, 600});
  flatTarget.target.frame.rawValue.height = 0;
  const DisplayGeometry infiniteVisible{1, {{0, 0, 1920, 900}}, {{0, 0, infinity, 875}}};
  const DisplayGeometry towering{1, {{0, 0, 1920, 1.7e308}}, {{0, 0, 1920, 1.7e308}}};
  const DisplayGeometry flatScreen{1, {{0, 0, 1920, 0}}, {{0, 0, 1920, 875}}};
  const Case cases[] = {
      {"a top edge 250 wide", request({500, 200, 250, 600}), LayoutFailure::targetWidthCannotMeetMinimum{250, 32.5, 36}},
      {"too narrow, and no room above either", request({500, 0, 250, 875}),
       LayoutFailure::targetWidthCannotMeetMinimum{250, 32.5, 36}},
      {"a target frame without height", flatTarget,
       LayoutFailure::invalidRect{Role::target, flatTarget.target.frame, Violation::nonPositiveSize}},
      {"a top edge without width", request({500, 200, 0, 600}),
       LayoutFailure::invalidRect{Role::target, {{500, 200, 0, 600}}, Violation::nonPositiveSize}},
      {"a top edge not a number", request({nan, 200, 1000, 600}),
       LayoutFailure::invalidRect{Role::target, {{nan, 200, 1000, 600}}, Violation::nonFinite}},
      {"a screen without height", request({500, 200, 1000, 600}, true, flatScreen),
       LayoutFailure::invalidRect{Role::screen, flatScreen.frame, Violation::nonPositiveSize}},
      {"a visible frame with an infinite coordinate", request({500, 200, 1000, 600}, true, infiniteVisible),
       LayoutFailure::invalidRect{Role::visibleScreen, infiniteVisible.visibleFrame, Violation::nonFinite}},
      {"room above beyond the largest number", request({500, -1.7e308, 1000, 100}, true, towering),
       LayoutFailure::calculationNotFinite{MascotOverlayLayoutCalculation::topAvailableContentHeight}},
  };
  for (const Case& c : cases) {
    const auto output = kPolicy.computeLayout(c.input);
    ASSERT_FALSE(output.has_value()) << c.name;
    if (c.failure.value.index() == output.error().value.index() &&
        std::holds_alternative<LayoutFailure::invalidRect>(c.failure.value)) {
      // NaN never equals itself: compare role and violation only.
      const auto& expected = std::get<LayoutFailure::invalidRect>(c.failure.value);
      const auto& actual = std::get<LayoutFailure::invalidRect>(output.error().value);
      EXPECT_EQ(actual.role, expected.role) << c.name;
      EXPECT_EQ(actual.violation, expected.violation) << c.name;
    } else {
      EXPECT_EQ(output.error(), c.failure) << c.name;
    }
  }
}

}  // namespace mascot_overlay_layout_policy_test
}  // namespace wayfern
