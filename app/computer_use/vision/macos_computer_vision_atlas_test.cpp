#include "app/computer_use/vision/macos_computer_vision_atlas.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/vision/testing/visual_step_test_values.hpp"

namespace wayfern {
namespace {

using WindowPoint = MacOSComputerVisionAtlas::WindowPoint;

TEST(MacOSComputerVisionAtlas, SizesTheContentAndPadsTheImage) {
  struct Row {
    ComputerQuartzGlobalBounds bounds;
    std::int64_t contentWidth, contentHeight, imageWidth, imageHeight;
  };
  const Row rows[] = {
      {{100, 50, 800, 600}, 800, 600, 800, 608},
      {{0, 0, 2912, 1000}, 1456, 500, 1472, 512},
      {{0, 0, 2083, 500}, 1457, 350, 1472, 352},  // the product's rounding lifts the side to 1,457
  };
  for (const auto& row : rows) {
    const auto atlas = MacOSComputerVisionAtlas::init({testing::visionTestWindow(7, row.bounds)});
    ASSERT_TRUE(atlas) << row.bounds.width;
    EXPECT_EQ(atlas->contentWidth, row.contentWidth);
    EXPECT_EQ(atlas->contentHeight, row.contentHeight);
    EXPECT_EQ(atlas->imageWidth, row.imageWidth);
    EXPECT_EQ(atlas->imageHeight, row.imageHeight);
    const auto decoded = testing::decodePng(atlas->pngData);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, static_cast<std::uint32_t>(row.imageWidth));
    EXPECT_EQ(decoded->height, static_cast<std::uint32_t>(row.imageHeight));
  }
}

TEST(MacOSComputerVisionAtlas, MapsPixelsBackToTheTopmostWindow) {
  const auto single = MacOSComputerVisionAtlas::init({testing::visionTestWindow(7, {100, 50, 800, 600}, 40)}).value();
  EXPECT_EQ(single.windowPoint(0, 0), (WindowPoint{7, 0, 0}));
  EXPECT_EQ(single.windowPoint(799, 599), (WindowPoint{7, 799, 599}));
  EXPECT_EQ(single.windowPoint(0, 600), std::nullopt);  // padding
  EXPECT_EQ(single.windowPoint(800, 0), std::nullopt);  // past the content, inside the image
  EXPECT_EQ(single.windowPoint(-1, 0), std::nullopt);

  const auto halved = MacOSComputerVisionAtlas::init({testing::visionTestWindow(7, {0, 0, 2912, 1000}, 40)}).value();
  const auto point = halved.windowPoint(100, 10).value();
  EXPECT_NEAR(point.x, 200, 1e-9);
  EXPECT_NEAR(point.y, 20, 1e-9);

  const auto sheet =
      MacOSComputerVisionAtlas::init({testing::visionTestWindow(1, {0, 0, 1000, 800}, 40), testing::visionTestWindow(2, {200, 0, 600, 400}, 40)})
          .value();
  EXPECT_EQ(sheet.windowPoint(300, 100), (WindowPoint{2, 100, 100}));
  EXPECT_EQ(sheet.windowPoint(300, 500), (WindowPoint{1, 300, 500}));

  const auto apart =
      MacOSComputerVisionAtlas::init({testing::visionTestWindow(1, {0, 0, 400, 300}, 40), testing::visionTestWindow(2, {500, 0, 400, 300}, 40)})
          .value();
  EXPECT_EQ(apart.windowPoint(450, 10), std::nullopt);
  const auto decoded = testing::decodePng(apart.pngData).value();
  const auto* gap = decoded.rgba.data() + (10 * decoded.width + 450) * 4;
  EXPECT_EQ((std::vector<int>{gap[0], gap[1], gap[2], gap[3]}), (std::vector<int>{31, 31, 31, 255}));
}

TEST(MacOSComputerVisionAtlas, RefusesWindowsItCannotLayOut) {
  using Case = ComputerVisualStepFailure::Case;
  EXPECT_EQ(MacOSComputerVisionAtlas::init({}).error().kind, Case::responseInvalid);

  const auto empty = MacOSComputerVisionAtlas::init({testing::visionTestWindow(1, {0, 0, 100, 100}, 40), testing::visionTestWindow(2, {0, 0, 0, 50}, 40)});
  EXPECT_EQ(empty.error().kind, Case::imagePreparationFailed);
  EXPECT_EQ(empty.error().windowID, 2u);

  auto undecodable = testing::visionTestWindow(3, {0, 0, 100, 100}, 40);
  undecodable.pngData = {1, 2, 3};
  const auto unreadable = MacOSComputerVisionAtlas::init({testing::visionTestWindow(1, {0, 0, 100, 100}, 40), undecodable});
  EXPECT_EQ(unreadable.error().kind, Case::imagePreparationFailed);
  EXPECT_EQ(unreadable.error().windowID, 3u);
}

}  // namespace
}  // namespace wayfern
