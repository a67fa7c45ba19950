#include "app/companion/panels/companion_presenter/companion_panel_framing.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace wayfern {
namespace companion_panel_framing_test {

const GeometryRect kDisplay{0, 0, 1280, 1024};

TEST(CompanionPanelFraming, VisiblePartParkingAndWindowFrame) {
  struct Case {
    const char* name;
    GeometryRect logical;
    std::optional<GeometryRect> visible;
  };
  const Case cases[] = {
      {"inside the display", {800, 100, 430, 600}, GeometryRect{800, 100, 430, 600}},
      {"40 points on the display at its right edge", {1240, 100, 430, 600}, GeometryRect{1240, 100, 40, 600}},
      {"40 points on the display at its left edge", {-390, 100, 430, 600}, GeometryRect{0, 100, 40, 600}},
      {"touching the right edge only", {1280, 100, 430, 600}, std::nullopt},
      {"wholly beyond the right edge", {1500, 100, 430, 600}, std::nullopt},
      {"wholly below the display", {100, -700, 430, 600}, std::nullopt},
  };
  const AppKitGlobalRect unused{{1, 2, 3, 4}};
  for (const Case& c : cases) {
    const CompanionDisplayViewport viewport{c.logical, kDisplay};
    EXPECT_EQ(visiblePartOf(viewport), c.visible) << c.name;
    EXPECT_EQ(isParked(viewport), !c.visible) << c.name;
    EXPECT_EQ(companionWindowFrameOf(viewport, AppKitGlobalRect{c.logical}),
              AppKitGlobalRect{c.visible.value_or(c.logical)})
        << c.name;
  }
  EXPECT_FALSE(isParked(std::nullopt));
  EXPECT_EQ(companionWindowFrameOf(std::nullopt, unused), unused);
}

TEST(CompanionPanelFraming, ContentPlacementKeepsTheLogicalFrameInsideTheVisiblePart) {
  EXPECT_EQ(contentPlacementOf(CompanionDisplayViewport{{-390, 100, 430, 600}, kDisplay}),
            (GeometryRect{-390, 0, 430, 600}));
  EXPECT_EQ(contentPlacementOf(CompanionDisplayViewport{{800, -50, 430, 600}, kDisplay}),
            (GeometryRect{0, -50, 430, 600}));
  EXPECT_EQ(contentPlacementOf(CompanionDisplayViewport{{1500, 100, 430, 600}, kDisplay}), std::nullopt);
  EXPECT_EQ(contentPlacementOf(std::nullopt), std::nullopt);
}

TEST(CompanionPanelFraming, FrameChangeComparesTheSizeWithinAPointAndTheOriginExactly) {
  const GeometryRect current{800, 100, 430, 600};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    GeometryRect target;
    CompanionPanelFrameChange change;
  };
  const Case cases[] = {
      {"the same frame", current, CompanionPanelFrameChange::none},
      {"half a point wider, same origin", {800, 100, 430.5, 600}, CompanionPanelFrameChange::none},
      {"a point shorter, same origin", {800, 100, 430, 599}, CompanionPanelFrameChange::none},
      {"origin half a point to the right", {800.5, 100, 430, 600}, CompanionPanelFrameChange::origin},
      {"origin moved, size within a point", {820, 90, 429.5, 600}, CompanionPanelFrameChange::origin},
      {"two points wider", {800, 100, 432, 600}, CompanionPanelFrameChange::frame},
      {"moved and taller", {700, 100, 430, 700}, CompanionPanelFrameChange::frame},
      {"no width", {800, 100, 0, 600}, CompanionPanelFrameChange::none},
      {"negative height", {800, 100, 430, -600}, CompanionPanelFrameChange::none},
      {"not finite", {nan, 100, 430, 600}, CompanionPanelFrameChange::none},
      {"infinitely wide", {800, 100, std::numeric_limits<double>::infinity(), 600}, CompanionPanelFrameChange::none},
  };
  for (const Case& c : cases) EXPECT_EQ(companionPanelFrameChange(current, c.target), c.change) << c.name;
}

TEST(CompanionPanelFraming, RectsMatchWithinOnePointOnEachComponent) {
  const GeometryRect a{10, 20, 300, 400};
  EXPECT_TRUE(rectsMatchWithinOnePoint(a, {11, 19, 301, 399}));
  EXPECT_FALSE(rectsMatchWithinOnePoint(a, {11.5, 20, 300, 400}));
  EXPECT_FALSE(rectsMatchWithinOnePoint(a, {10, 20, 300, 401.5}));
}

TEST(CompanionPanelFraming, LayoutIsNeededUnlessVisibleSameSizeAndSamePlacement) {
  const GeometryRect frame{800, 100, 430, 600};
  const CompanionDisplayViewport inside{frame, kDisplay};
  const CompanionDisplayViewport overLeftEdge{{-390, 100, 430, 600}, kDisplay};
  const CompanionDisplayViewport overLeftEdgeMoreSo{{-400, 100, 430, 600}, kDisplay};
  struct Case {
    const char* name;
    bool visible;
    GeometryRect target;
    std::optional<CompanionDisplayViewport> previous, next;
    bool needed;
  };
  const Case cases[] = {
      {"visible, same size, no viewports", true, {900, 50, 430, 600}, std::nullopt, std::nullopt, false},
      {"visible, same size, same placement", true, frame, inside, inside, false},
      {"hidden", false, frame, inside, inside, true},
      {"resized", true, {800, 100, 431, 600}, inside, inside, true},
      {"placement appears", true, frame, std::nullopt, overLeftEdge, true},
      {"placement changes", true, frame, overLeftEdge, overLeftEdgeMoreSo, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(companionPanelNeedsLayout(c.visible, frame, c.target, c.previous, c.next), c.needed) << c.name;
  }
}

}  // namespace companion_panel_framing_test
}  // namespace wayfern
