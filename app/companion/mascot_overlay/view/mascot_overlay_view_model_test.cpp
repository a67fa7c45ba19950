#include "app/companion/mascot_overlay/view/mascot_overlay_view_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/home_settings/mascot_appearance_catalog/testing/mascot_catalog_values.hpp"

namespace wayfern {
namespace {

using testing::mascotAppearance;

// "heron" has a top-edge image, "otter" has none.
TEST(MascotOverlayViewModelTest, ThePoseAndTheAppearanceChooseTheImageAndWhetherTheFigureTilts) {
  struct Case {
    const char* appearance;
    bool usesTopEdgePose;
    bool isPointerNearby;
    const char* image;
    double rotation;
    double scale;
  };
  const Case cases[] = {
      {"heron", false, false, "heron", 2, 1},
      {"heron", true, false, "heron_top_edge", 0, 1},
      {"heron", false, true, "heron", 0, 1.04},
      {"heron", true, true, "heron_top_edge", 0, 1.04},
      {"otter", true, false, "otter", 0, 1},
      {"otter", false, false, "otter", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.appearance) + (c.usesTopEdgePose ? " top edge" : "") + (c.isPointerNearby ? " near" : ""));
    MascotOverlayViewModel model(6, mascotAppearance(c.appearance), c.usesTopEdgePose);
    model.setPointerNearby(c.isPointerNearby);
    model.advance(10);
    EXPECT_EQ(model.imageName(), c.image);
    EXPECT_EQ(model.targetRotationDegrees(), c.rotation);
    EXPECT_EQ(model.rotationDegrees(), c.rotation);
    EXPECT_EQ(model.targetScale(), c.scale);
    EXPECT_EQ(model.scale(), c.scale);
    EXPECT_FALSE(model.isAnimating());
  }
}

TEST(MascotOverlayViewModelTest, ANewPanelStartsTiltedAndUnscaledWithThePointerAway) {
  const MascotOverlayViewModel model(6, mascotAppearance("otter"), false);
  EXPECT_FALSE(model.isPointerNearby());
  EXPECT_EQ(model.rotationDegrees(), 2);
  EXPECT_EQ(model.scale(), 1);
  EXPECT_FALSE(model.isAnimating());
}

TEST(MascotOverlayViewModelTest, AnotherAppearanceReplacesTheImageAndKeepsThePose) {
  MascotOverlayViewModel model(6, mascotAppearance("otter"), true);
  model.setAppearance(mascotAppearance("heron"));
  EXPECT_EQ(model.imageName(), "heron_top_edge");
  model.setUsesTopEdgePose(false);
  EXPECT_EQ(model.imageName(), "heron");
}

TEST(MascotOverlayViewModelTest, TheImageIsFittedWithItsAspectInsideThePadding) {
  struct Case {
    const char* name;
    double panelWidth, panelHeight, imageWidth, imageHeight;
    MascotOverlayImageRect expected;
  };
  const Case cases[] = {
      {"square image in the seated panel", 56, 56, 96, 96, {6, 6, 44, 44}},
      {"wide image: full width, centred vertically", 56, 56, 200, 100, {6, 17, 44, 22}},
      {"tall image: full height, centred horizontally", 56, 80, 50, 100, {11, 6, 34, 68}},
      {"small image grows to fit", 56, 56, 11, 11, {6, 6, 44, 44}},
      {"nothing left inside the padding", 12, 40, 96, 96, {}},
      {"an image without pixels", 56, 56, 0, 96, {}},
  };
  const MascotOverlayViewModel model(6, mascotAppearance("otter"), false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(model.imageRect(c.panelWidth, c.panelHeight, c.imageWidth, c.imageHeight), c.expected);
  }
}

// The spring overshoots a little (damping fraction 0.72) and settles within about a second.
TEST(MascotOverlayViewModelTest, ThePointerComingOverTheFigureMovesTiltAndScaleAsASpring) {
  MascotOverlayViewModel model(6, mascotAppearance("otter"), false);
  model.setPointerNearby(true);
  EXPECT_TRUE(model.isAnimating());
  EXPECT_EQ(model.scale(), 1);
  EXPECT_EQ(model.rotationDegrees(), 2);
  double largestScale = 1;
  double smallestRotation = 2;
  double elapsed = 0;
  while (model.isAnimating() && elapsed < 5) {
    model.advance(1.0 / 60);
    elapsed += 1.0 / 60;
    largestScale = std::fmax(largestScale, model.scale());
    smallestRotation = std::fmin(smallestRotation, model.rotationDegrees());
  }
  EXPECT_GT(largestScale, 1.04) << "no overshoot";
  EXPECT_LT(largestScale, 1.045) << "too much overshoot";
  EXPECT_LT(smallestRotation, 0);
  EXPECT_GT(smallestRotation, -0.2);
  EXPECT_GT(elapsed, 0.3);
  EXPECT_LT(elapsed, 1.5);
  EXPECT_EQ(model.scale(), 1.04);
  EXPECT_EQ(model.rotationDegrees(), 0);
}

// One late frame of 0.2 s lands where twelve frames of a 60th of a second would have.
TEST(MascotOverlayViewModelTest, TheSpringsPlaceDoesNotDependOnHowTheTimeIsCut) {
  MascotOverlayViewModel stepped(6, mascotAppearance("otter"), false);
  MascotOverlayViewModel jumped(6, mascotAppearance("otter"), false);
  stepped.setPointerNearby(true);
  jumped.setPointerNearby(true);
  for (int frame = 0; frame < 12; ++frame) stepped.advance(0.2 / 12);
  jumped.advance(0.2);
  EXPECT_NEAR(stepped.scale(), jumped.scale(), 1e-9);
  EXPECT_NEAR(stepped.rotationDegrees(), jumped.rotationDegrees(), 1e-9);
  EXPECT_GT(jumped.scale(), 1.02);
}

// Leaving half-way turns back from where the figure is, without a jump.
TEST(MascotOverlayViewModelTest, ThePointerLeavingMidWayTurnsTheSpringBackFromWhereItIs) {
  MascotOverlayViewModel model(6, mascotAppearance("otter"), false);
  model.setPointerNearby(true);
  model.advance(0.08);
  const double scaleWhenLeft = model.scale();
  model.setPointerNearby(false);
  EXPECT_EQ(model.scale(), scaleWhenLeft);
  model.advance(1.0 / 60);
  EXPECT_NEAR(model.scale(), scaleWhenLeft, 0.005);
  model.advance(5);
  EXPECT_EQ(model.scale(), 1);
  EXPECT_EQ(model.rotationDegrees(), 2);
}

TEST(MascotOverlayViewModelTest, TheTopEdgePoseStraightensTheFigureAtOnce) {
  MascotOverlayViewModel model(6, mascotAppearance("otter"), false);
  model.setUsesTopEdgePose(true);
  EXPECT_EQ(model.rotationDegrees(), 0);
  EXPECT_FALSE(model.isAnimating());
  model.setUsesTopEdgePose(false);
  EXPECT_EQ(model.rotationDegrees(), 2);
}

}  // namespace
}  // namespace wayfern
