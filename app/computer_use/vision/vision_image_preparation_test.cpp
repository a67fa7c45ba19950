#include "app/computer_use/vision/vision_image_preparation.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/vision/testing/visual_step_test_values.hpp"

namespace wayfern {
namespace {

// A JPEG whose EXIF block says it displays turned a quarter clockwise (orientation 6).
std::vector<std::uint8_t> quarterTurnedJpeg(std::uint32_t width, std::uint32_t height) {
  auto jpeg = testing::visionTestImage(width, height, ComputerCaptureImageFormat::jpeg);
  const std::vector<std::uint8_t> exif{0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,  // APP1, length 34
                                       'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,     // big-endian TIFF
                                       0x00, 0x01,                                       // one entry
                                       0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01,   // orientation, SHORT
                                       0x00, 0x06, 0x00, 0x00,                           // value 6
                                       0x00, 0x00, 0x00, 0x00};                          // no next directory
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  return jpeg;
}

TEST(VisionImagePreparation, LimitsTheLongerSideTo1456) {
  const auto small = testing::visionTestImage(1456, 900, ComputerCaptureImageFormat::jpeg);
  EXPECT_EQ(limitedImageData(small), small);
  EXPECT_EQ(visionMediaType(small), "image/jpeg");

  const auto large = limitedImageData(testing::visionTestImage(3000, 2000, ComputerCaptureImageFormat::png));
  ASSERT_TRUE(large);
  EXPECT_EQ(visionMediaType(*large), "image/png");
  EXPECT_EQ(imagePixelSize(*large), (ImagePixelSize{1456, 971}));
  ASSERT_TRUE(testing::decodePng(*large));
}

TEST(VisionImagePreparation, TurnsALargeJpegAsItDisplaysAndLeavesASmallOneAsItIs) {
  const auto turned = limitedImageData(quarterTurnedJpeg(4000, 3000));
  ASSERT_TRUE(turned);
  EXPECT_EQ(imagePixelSize(*turned), (ImagePixelSize{1092, 1456}));

  const auto small = quarterTurnedJpeg(1000, 750);
  EXPECT_EQ(limitedImageData(small), small);
}

TEST(VisionImagePreparation, PadsToWhole32PixelBlocksWithGrayOnTheRightAndBottom) {
  const auto padded = blockPaddedImageData(testing::visionTestImage(1456, 971, ComputerCaptureImageFormat::png));
  ASSERT_TRUE(padded);
  const auto decoded = testing::decodePng(*padded);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 1472u);
  ASSERT_EQ(decoded->height, 992u);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const auto* at = decoded->rgba.data() + (static_cast<std::size_t>(y) * decoded->width + x) * 4;
    return std::vector<int>{at[0], at[1], at[2], at[3]};
  };
  const std::vector<int> gray{31, 31, 31, 255};
  EXPECT_EQ(pixel(1456, 0), gray);
  EXPECT_EQ(pixel(1471, 991), gray);
  EXPECT_EQ(pixel(0, 971), gray);
  EXPECT_NE(pixel(1455, 970), gray);

  const auto blocks = testing::visionTestImage(1440, 960, ComputerCaptureImageFormat::jpeg);
  EXPECT_EQ(blockPaddedImageData(blocks), blocks);
}

TEST(VisionImagePreparation, RefusesBytesThatAreNoImage) {
  const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const auto image = testing::visionTestImage(10, 10, ComputerCaptureImageFormat::png);
  EXPECT_FALSE(imagePixelSize(text));
  EXPECT_FALSE(limitedImageData(text));
  EXPECT_FALSE(blockPaddedImageData(text));
  EXPECT_FALSE(coordinateContext(text, image));
  EXPECT_FALSE(coordinateContext(image, text));
}

TEST(VisionImagePreparation, CoordinateContextNamesBothSizes) {
  const auto original = testing::visionTestImage(3000, 2000, ComputerCaptureImageFormat::png);
  const auto sent = limitedImageData(original).value();
  EXPECT_EQ(coordinateContext(original, sent),
            "Original image: 3000 x 2000 pixels; supplied image: 1456 x 971 pixels. Image pixel coordinates originate "
            "at top-left, x rightwards and y downwards; they are not normalized 0-1000 coordinates. Preserve the "
            "coordinate units stated in the question. Do not assume window points equal image pixels unless their "
            "mapping is given. If locating a supplied point, report the observed control bounds in the same units "
            "before identifying the control.");
}

}  // namespace
}  // namespace wayfern
