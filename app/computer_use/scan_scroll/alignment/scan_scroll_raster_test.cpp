// Rasters as the alignment reads them (reduced to 1,280 pixels, premultiplied), the score's conditions,
// and the registration's candidate on pages of known offset.
#include "app/computer_use/scan_scroll/alignment/scan_scroll_raster.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/scan_scroll/alignment/image_registration.hpp"
#include "app/computer_use/scan_scroll/alignment/testing/scan_scroll_alignment_test_pages.hpp"

namespace wayfern {
namespace {

using Raster = MacOSComputerScanScrollRaster;
using ::wayfern::testing::distinctLinesDocument;
using ::wayfern::testing::imageRows;
using ::wayfern::testing::pngOf;

Raster rasterOf(const CapturedImage& image) { return Raster::decode(pngOf(image)).value(); }

TEST(ScanScrollRasterTest, DecodesReducedToTheLongerSideAndPremultiplied) {
  const auto large = Raster::decode(pngOf(imageRows(distinctLinesDocument(1600, 1200), 0, 1000)));
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->width(), 1280u);
  EXPECT_EQ(large->height(), 800u);
  EXPECT_EQ(large->pixels.size(), 1280u * 800 * 4);

  CapturedImage translucent{2, 1, 8, CapturedImagePixelLayout::rgba, {200, 100, 50, 128, 10, 20, 30, 255}};
  const auto small = Raster::decode(pngOf(translucent));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->pixels, (std::vector<std::uint8_t>{100, 50, 25, 128, 10, 20, 30, 255}));
  EXPECT_EQ(Raster::decode(std::vector<std::uint8_t>{1, 2, 3}), std::nullopt);
}

TEST(ScanScrollRasterTest, ReducesByTheMeanOfTheAreaEachPixelCovers) {
  // Columns alternate black and white: every reduced pixel covers one of each and is their mean.
  CapturedImage stripes{2560, 4, 2560 * 4 + 8, CapturedImagePixelLayout::bgrx, {}};
  stripes.bytes.assign(stripes.bytesPerRow * 4, 0);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 1; x < 2560; x += 2) {
      auto* pixel = stripes.bytes.data() + y * stripes.bytesPerRow + x * 4;
      pixel[0] = 255, pixel[1] = 255, pixel[2] = 255;
    }
  }
  const auto reduced = Raster::fromImage(stripes).value();
  ASSERT_EQ(reduced.width(), 1280u);
  ASSERT_EQ(reduced.height(), 2u);
  for (std::uint32_t x = 0; x < 1280; x += 97) {
    EXPECT_EQ(reduced.at(x, 1, 0), 128) << x;
    EXPECT_EQ(reduced.at(x, 1, 3), 255) << x;
  }
  // Blue, green, red of the capture become red, green, blue.
  CapturedImage tinted{1300, 2, 1300 * 4, CapturedImagePixelLayout::bgrx, {}};
  for (std::size_t offset = 0; offset < 1300 * 2; ++offset) tinted.bytes.insert(tinted.bytes.end(), {10, 20, 30, 0});
  const auto swapped = Raster::fromImage(tinted).value();
  EXPECT_EQ((std::vector<int>{swapped.at(5, 0, 0), swapped.at(5, 0, 1), swapped.at(5, 0, 2), swapped.at(5, 0, 3)}),
            (std::vector<int>{30, 20, 10, 255}));
}

TEST(ScanScrollRasterTest, ScoresOnlyARegionInsideAnOverlapLargeEnough) {
  const auto document = distinctLinesDocument();
  const auto previous = rasterOf(imageRows(document, 0, 300));
  const auto current = rasterOf(imageRows(document, 100, 300));
  const MacOSComputerScanScrollWholeOverlap whole;
  const auto verified = score(current, 100, whole, 1, {}, previous);
  ASSERT_TRUE(verified.has_value());
  EXPECT_TRUE(verified->isVerified());
  EXPECT_EQ(verified->error, 0);
  EXPECT_GT(verified->contrast, 0.5);
  EXPECT_FALSE(score(current, 0, whole, 1, {}, previous)->isVerified());

  using Rect = MacOSComputerScanScrollPixelRect;
  EXPECT_EQ(score(current, 280, whole, 1, {}, previous), std::nullopt);                      // 20 rows shared, 24 needed
  EXPECT_EQ(score(current, 100, Rect{0, 150, 400, 100}, 1, {}, previous), std::nullopt);     // past the overlap
  EXPECT_EQ(score(current, 100, Rect{0, 10, 400, 3}, 1, {}, previous), std::nullopt);        // fewer than 4 rows
  EXPECT_EQ(score(current, 100, Rect{0, 10, 401, 20}, 1, {}, previous), std::nullopt);       // wider than the raster
  EXPECT_EQ(score(current, 0, whole, 0, {}, previous), std::nullopt);                        // no stride

  // A flat area matches at any shift and proves nothing.
  CapturedImage flat = imageRows(document, 0, 300);
  std::fill(flat.bytes.begin(), flat.bytes.end(), std::uint8_t{255});
  const auto blank = rasterOf(flat);
  EXPECT_FALSE(score(blank, 40, whole, 1, {}, blank)->isVerified());

  // Excluded points are not compared: the differing rows left out, what remains agrees.
  const Rect differing{0, 0, 400, 300};
  EXPECT_EQ(score(current, 0, Rect{0, 0, 400, 300}, 1, std::span(&differing, 1), previous), std::nullopt);
}

TEST(ScanScrollRasterTest, RegistrationFindsTheKnownOffsetWithTheSignOfAnUpwardYAxis) {
  const VerticalImageRegistration registration;
  const auto document = distinctLinesDocument(1600, 2400);
  for (const int offset : {0, 37, -64, 150, 400}) {
    const auto previous = rasterOf(imageRows(document, 600, 1000));
    const auto current = rasterOf(imageRows(document, static_cast<std::uint32_t>(600 + offset), 1000));
    const auto translation = registration.translate(previous, current);
    ASSERT_TRUE(translation.has_value() && translation->has_value()) << offset;
    // 1,000 rows reduced to 800: the shift in raster pixels is four fifths of the offset.
    EXPECT_NEAR((*translation)->ty, -offset * 0.8, 1) << offset;
    EXPECT_EQ((*translation)->tx, 0) << offset;
  }
  const auto small = rasterOf(imageRows(document, 0, 300));
  const auto tall = rasterOf(imageRows(document, 0, 400));
  EXPECT_FALSE(registration.translate(small, tall).has_value());
  CapturedImage flat = imageRows(document, 0, 300);
  std::fill(flat.bytes.begin(), flat.bytes.end(), std::uint8_t{90});
  EXPECT_EQ(registration.translate(rasterOf(flat), rasterOf(flat)).value(), std::nullopt);
}

}  // namespace
}  // namespace wayfern
