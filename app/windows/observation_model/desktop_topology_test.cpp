#include "app/windows/observation_model/desktop_topology.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/observation_model/window_geometry.hpp"

namespace wayfern {
namespace {

using testing::display;
using testing::globalRect;
using Selection = DisplaySelectionError;
using Normalization = WindowGeometryNormalizationError;

ScreenDescription screen(std::optional<std::uint32_t> id, GeometryRect frame,
                         std::optional<GeometryRect> visible = {}) {
  return {id, {frame}, {visible.value_or(frame)}};
}

struct TopologyCase {
  const char* name;
  std::vector<ScreenDescription> screens;
  std::uint32_t mainDisplayID;
  std::optional<DisplayTopologyError> expectedFailure;
};

TEST(DesktopTopology, BuildingChecksTheScreensInTheirOrder) {
  const GeometryRect primary{0, 0, 1920, 1080};
  const GeometryRect right{1920, 0, 1280, 1024};
  const TopologyCase cases[] = {
      {"no screens", {}, 1, DisplayTopologyError::noDisplays{}},
      {"missing number",
       {screen(1, primary), screen(std::nullopt, right)},
       1,
       DisplayTopologyError::displayIdentifierUnavailable{1}},
      {"zero width",
       {screen(1, primary), screen(2, {1920, 0, 0, 100})},
       1,
       DisplayTopologyError::invalidDisplayFrame{2}},
      {"visible frame outside",
       {screen(1, primary, GeometryRect{0, 0, 1920, 1081})},
       1,
       DisplayTopologyError::visibleFrameOutsideDisplay{1}},
      {"duplicate even when all frames are valid",
       {screen(3, primary), screen(3, right)},
       3,
       DisplayTopologyError::duplicateDisplayIdentifier{3}},
      {"main display absent", {screen(1, primary)}, 7, DisplayTopologyError::primaryDisplayMissing{7}},
      {"main display not at the origin",
       {screen(1, {0, 1, 1920, 1080})},
       1,
       DisplayTopologyError::invalidPrimaryDisplayOrigin{1}},
      {"a valid pair", {screen(2, right), screen(1, primary, GeometryRect{0, 0, 1920, 1050})}, 1, std::nullopt},
  };
  for (const auto& [name, screens, mainDisplayID, expectedFailure] : cases) {
    SCOPED_TRACE(name);
    const auto topology = buildDesktopTopology(screens, mainDisplayID);
    if (expectedFailure) {
      ASSERT_FALSE(topology);
      EXPECT_EQ(topology.error(), *expectedFailure);
    } else {
      ASSERT_TRUE(topology);
      EXPECT_EQ(topology->coordinateSystem, (DesktopCoordinateSystem{1, 1080}));
      ASSERT_EQ(topology->displays.size(), 2u);
      EXPECT_EQ(topology->displays[0].displayID, 2u);  // screen order is kept
      EXPECT_EQ(topology->displays[1].visibleFrame, globalRect(0, 0, 1920, 1050));
    }
  }
}

DesktopTopology sideBySide() {
  return {{1, 1080}, {display(1, {0, 0, 1920, 1080}), display(2, {1920, 0, 1920, 1080})}};
}

TEST(DesktopTopology, TheLargestIntersectionChoosesTheDisplayAndTheAnchorBreaksTies) {
  struct SelectionCase {
    const char* name;
    DesktopTopology topology;
    AppKitGlobalRect frame;
    std::expected<std::uint32_t, DisplaySelectionError> expected;
  };
  const DesktopTopology listedFiveThenTwo{{5, 1080}, {display(5, {0, 0, 1000, 1000}), display(2, {0, 0, 1000, 1000})}};
  const SelectionCase cases[] = {
      {"mostly on the left", sideBySide(), globalRect(1000, 100, 1000, 500), 1},
      {"half on each: the anchor lies on the right", sideBySide(), globalRect(1420, 100, 1000, 500), 2},
      {"touching an edge from outside",
       {{1, 1080}, {display(1, {0, 0, 1920, 1080})}},
       globalRect(1920, 0, 100, 100),
       std::unexpected(Selection::frameOutsideDisplays{globalRect(1920, 0, 100, 100)})},
      {"identical displays: ascending identifiers", listedFiveThenTwo, globalRect(10, 10, 100, 100),
       std::unexpected(Selection::ambiguousIntersection{globalRect(10, 10, 100, 100), {2, 5}})},
      {"no displays", DesktopTopology{}, globalRect(0, 0, 10, 10), std::unexpected(Selection::noDisplays{})},
  };
  for (const auto& [name, topology, frame, expected] : cases) {
    SCOPED_TRACE(name);
    const auto chosen = selectDisplayByIntersection(topology, frame);
    if (expected) {
      ASSERT_TRUE(chosen) << name;
      EXPECT_EQ(chosen->displayID, *expected);
    } else {
      ASSERT_FALSE(chosen);
      EXPECT_EQ(chosen.error(), expected.error());
    }
  }
}

TEST(DesktopTopology, TheTopRightAnchorSitsAtMostOneUnitInsideTheCorner) {
  EXPECT_EQ(globalRect(0, 0, 1.5, 10).rawValue.topRightAnchor(), (GeometryPoint{0.75, 9}));
  // A right edge on the boundary of two displays: the anchor is one unit left of it, on the left display.
  const auto frame = globalRect(1000, 100, 920, 500);
  EXPECT_EQ(frame.rawValue.topRightAnchor(), (GeometryPoint{1919, 599}));
  EXPECT_EQ(selectDisplayByTopRightAnchor(sideBySide(), frame)->displayID, 1u);

  const auto outside = globalRect(5000, 5000, 10, 10);
  EXPECT_EQ(selectDisplayByTopRightAnchor(sideBySide(), outside).error(),
            DisplaySelectionError(Selection::topRightAnchorOutsideDisplays{outside, {5009, 5009}}));
  const DesktopTopology overlapping{{5, 1080}, {display(5, {0, 0, 1000, 1000}), display(2, {0, 0, 1000, 1000})}};
  EXPECT_EQ(selectDisplayByTopRightAnchor(overlapping, globalRect(0, 0, 10, 10)).error(),
            DisplaySelectionError(Selection::ambiguousTopRightAnchor{globalRect(0, 0, 10, 10), {9, 9}, {2, 5}}));
  EXPECT_EQ(selectDisplayByTopRightAnchor(DesktopTopology{}, frame).error(),
            DisplaySelectionError(Selection::noDisplays{}));
}

TEST(WindowGeometry, TopLeftFramesFlipAboutThePrimaryDisplaysMaximumY) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const RawWindowFrame topLeft{{100, 50, 800, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  EXPECT_EQ(toAppKitGlobalRect(topLeft, 1080), globalRect(100, 430, 800, 600));
  const RawWindowFrame accessibility{{100, 50, 800, 600}, WindowCoordinateSpace::accessibilityGlobalTopLeft};
  EXPECT_EQ(toAppKitGlobalRect(accessibility, 1080), globalRect(100, 430, 800, 600));
  const RawWindowFrame bottomLeft{{100, 50, 800, 600}, WindowCoordinateSpace::appKitGlobalBottomLeft};
  EXPECT_EQ(toAppKitGlobalRect(bottomLeft, 1080), globalRect(100, 50, 800, 600));

  const RawWindowFrame zeroWidth{{0, 0, 0, 10}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  EXPECT_EQ(toAppKitGlobalRect(zeroWidth, 1080).error(), Normalization(Normalization::nonPositiveFrameSize{zeroWidth}));
  const RawWindowFrame inverted{{0, 0, -10, 10}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  EXPECT_EQ(toAppKitGlobalRect(inverted, 1080).error(), Normalization(Normalization::nonPositiveFrameSize{inverted}));
  // Not-a-number is tested before the size; the frame is compared by its bits' meaning, so check the case only.
  const RawWindowFrame notANumber{{nan, 0, 0, 10}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  EXPECT_TRUE(
      std::holds_alternative<Normalization::nonFiniteFrame>(toAppKitGlobalRect(notANumber, 1080).error().value));
  EXPECT_EQ(toAppKitGlobalRect(bottomLeft, infinity).error(),
            Normalization(Normalization::invalidCoordinateReference{infinity}));
}

TEST(WindowGeometry, NormalizationRecordsTheDisplayAndTheTopRightDisplay) {
  const DesktopTopology topology = sideBySide();
  // Mostly on display 1, top-right corner on display 2.
  const RawWindowFrame spanning{{1000, 100, 1000, 500}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  const auto geometry = normalizeWindowFrame(spanning, topology);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->frame, globalRect(1000, 480, 1000, 500));
  EXPECT_EQ(geometry->displayID, 1u);
  EXPECT_EQ(geometry->screenFrame, globalRect(0, 0, 1920, 1080));
  EXPECT_EQ(geometry->topRightDisplay, WindowTopRightDisplayGeometry(WindowTopRightDisplayGeometry::known{
                                           2, globalRect(1920, 0, 1920, 1080), globalRect(1920, 0, 1920, 1080)}));

  // Mostly on display 1, top-right corner beyond every display: recorded, not a failure.
  const RawWindowFrame overTheTop{{100, -100, 800, 600}, WindowCoordinateSpace::windowServerGlobalTopLeft};
  const auto above = normalizeWindowFrame(overTheTop, topology);
  ASSERT_TRUE(above);
  EXPECT_EQ(above->displayID, 1u);
  EXPECT_EQ(above->topRightDisplay,
            WindowTopRightDisplayGeometry(WindowTopRightDisplayGeometry::unavailable{
                Selection::topRightAnchorOutsideDisplays{globalRect(100, 580, 800, 600), {899, 1179}}}));

  const RawWindowFrame offScreen{{5000, 5000, 10, 10}, WindowCoordinateSpace::appKitGlobalBottomLeft};
  EXPECT_EQ(normalizeWindowFrame(offScreen, topology).error(),
            Normalization(Normalization::displaySelectionFailed{
                Selection::frameOutsideDisplays{globalRect(5000, 5000, 10, 10)}}));

  DesktopTopology broken = topology;
  broken.displays[0].visibleFrame = globalRect(0, 0, 1921, 1080);
  EXPECT_EQ(normalizeWindowFrame(spanning, broken).error(),
            Normalization(Normalization::visibleFrameOutsideDisplay{1}));
}

TEST(WindowGeometry, EqualityIsExact) {
  const WindowGeometry geometry = testing::geometryAt(100, 100);
  EXPECT_EQ(geometry, testing::geometryAt(100, 100));
  EXPECT_NE(geometry, testing::geometryAt(100.25, 100));

  const WindowTopRightDisplayGeometry ascending = WindowTopRightDisplayGeometry::unavailable{
      Selection::ambiguousTopRightAnchor{globalRect(0, 0, 1, 1), {0.5, 0.5}, {2, 5}}};
  const WindowTopRightDisplayGeometry descending = WindowTopRightDisplayGeometry::unavailable{
      Selection::ambiguousTopRightAnchor{globalRect(0, 0, 1, 1), {0.5, 0.5}, {5, 2}}};
  EXPECT_NE(ascending, descending);
  EXPECT_NE(ascending, WindowTopRightDisplayGeometry(WindowTopRightDisplayGeometry::known{2, {}, {}}));
}

}  // namespace
}  // namespace wayfern
